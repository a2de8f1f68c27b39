// The demo mode (--cycle): wraps a host and, at every multiple of the period
// of virtual time, presses Esc, which ends whatever effect runs; the shell
// then starts the next one (see ProgramOptions::cycle_ns, which must be the
// same period). Everything else is the wrapped host's.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/host_link.h"

namespace glimpt {

class CycleHost : public Host {
 public:
  CycleHost(Host& inner, int64_t period_ns) : inner_(inner), period_ns_(period_ns), next_end_ns_(period_ns) {}

  void Present(const Display& display) override { inner_.Present(display); }
  int64_t Pace(int64_t virtual_ns) override { return inner_.Pace(virtual_ns); }
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override;
  bool QuitRequested() const override { return inner_.QuitRequested(); }
  bool HasF11Key() const override { return inner_.HasF11Key(); }
  bool Interactive() const override { return inner_.Interactive(); }
  FileStore& Files() override { return inner_.Files(); }

 private:
  Host& inner_;
  int64_t period_ns_;
  int64_t next_end_ns_;
};

}  // namespace glimpt

// The demo mode (--cycle): wraps a host and, at the end of every turn of
// virtual time, presses Esc, which ends whatever effect runs; the shell then
// starts the next one (see ProgramOptions::cycle_ns and cycle_phase_ns,
// which must be the same). Everything else is the wrapped host's.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/forwarding_host.h"

namespace glimpt {

class CycleHost : public ForwardingHost {
 public:
  // The turns end at multiples of period_ns less phase_ns (0 <= phase_ns < period_ns).
  CycleHost(Host& inner, int64_t period_ns, int64_t phase_ns = 0)
      : ForwardingHost(inner), period_ns_(period_ns), phase_ns_(phase_ns), next_end_ns_(period_ns - phase_ns) {}

  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override;
  // Its own keys come with virtual time: the wrapped host paces as usual.
  void IdleUntilKey() override {}

 private:
  int64_t period_ns_;
  int64_t phase_ns_;
  int64_t next_end_ns_;
};

}  // namespace glimpt

// A host that hands every call to another one: the base of the hosts that
// wrap the window or the headless runner to change one thing about it.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/host_link.h"

namespace glimpt {

class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  void Present(const Display& display) override { inner_.Present(display); }
  int64_t Pace(int64_t virtual_ns) override { return inner_.Pace(virtual_ns); }
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override {
    inner_.TakeInput(virtual_ns, display, presses);
  }
  bool QuitRequested() const override { return inner_.QuitRequested(); }
  void IdleUntilKey() override { inner_.IdleUntilKey(); }
  bool HasF11Key() const override { return inner_.HasF11Key(); }
  bool Interactive() const override { return inner_.Interactive(); }
  FileStore& Files() override { return inner_.Files(); }

 private:
  Host& inner_;
};

}  // namespace glimpt

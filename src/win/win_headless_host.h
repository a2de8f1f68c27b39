// The headless runner on Windows: the Linux one's script and dumps, with the
// settings file in the Windows store.
#pragma once

#include <vector>

#include "host/quit_signals.h"
#include "host/script_player.h"
#include "machine/host_link.h"
#include "win/win_file_store.h"

namespace glimpt {

class WinHeadlessHost : public Host {
 public:
  explicit WinHeadlessHost(std::vector<ScriptStep> script) : player_(std::move(script)) {}

  void Present(const Display&) override {}
  int64_t Pace(int64_t virtual_ns) override { return virtual_ns; }
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override {
    player_.AtFrameBoundary(virtual_ns, display, presses);
  }
  bool QuitRequested() const override { return player_.quit() || player_.finished() || QuitSignalReceived(); }
  FileStore& Files() override { return files_; }

 private:
  ScriptPlayer player_;
  WinFileStore files_;
};

}  // namespace glimpt

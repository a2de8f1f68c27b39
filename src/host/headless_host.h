// The headless runner: the virtual display only, input from the key script,
// no pacing and no window. The same script, clock and settings give the same
// trace, dumps and screenshots, byte for byte.
#pragma once

#include <vector>

#include "machine/host_link.h"
#include "host/posix_file_store.h"
#include "host/quit_signals.h"
#include "host/script_player.h"

namespace glimpt {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(std::vector<ScriptStep> script) : player_(std::move(script)) {}

  void Present(const Display& display) override { player_.NoteChanges(display); }
  int64_t Pace(int64_t virtual_ns) override { return virtual_ns; }
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override;
  // The program ends at a quit step or at the end of the script.
  bool QuitRequested() const override { return player_.quit() || player_.finished() || QuitSignalReceived(); }
  FileStore& Files() override { return files_; }
  ScriptPlayer& script_player() { return player_; }

 private:
  ScriptPlayer player_;
  PosixFileStore files_;
};

}  // namespace glimpt

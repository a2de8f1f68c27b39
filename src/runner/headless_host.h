// The headless runner: the virtual display only, input from the key script,
// no pacing and no window. The same script, clock and settings give the same
// trace, dumps and screenshots, byte for byte. The settings file is the
// platform's (a FileStore of the caller's, which outlives the host).
#pragma once

#include <vector>

#include "machine/file_store.h"
#include "machine/host_link.h"
#include "runner/quit_signals.h"
#include "runner/script_player.h"

namespace glimpt {

class HeadlessHost : public Host {
 public:
  HeadlessHost(std::vector<ScriptStep> script, FileStore& files) : player_(std::move(script)), files_(files) {}

  void Present(const Display& display) override { player_.NoteChanges(display); }
  int64_t Pace(int64_t virtual_ns) override { return virtual_ns; }
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override;
  // The program ends at a quit step or at the end of the script.
  bool QuitRequested() const override { return player_.quit() || player_.finished() || QuitSignalReceived(); }
  FileStore& Files() override { return files_; }
  ScriptPlayer& script_player() { return player_; }

 private:
  ScriptPlayer player_;
  FileStore& files_;
};

}  // namespace glimpt

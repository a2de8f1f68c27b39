// The program in the terminal it was started in (--terminal): text modes as
// text, graphics modes as pictures through libchafa (kitty, sixel or
// Unicode symbols), keys from the terminal's byte sequences, paced to real
// time as the window is. Only what changed is sent, and never faster than
// the terminal reads: a frame is dropped, not queued, while the terminal is
// behind, and virtual time keeps its pace. The terminal is given back as it
// was however the program ends (see TerminalSession).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/file_store.h"
#include "machine/host_link.h"
#include "runner/key_script.h"
#include "runner/script_player.h"
#include "terminal/graphics_choice.h"

namespace glimpt {

struct TerminalOptions {
  GraphicsChoice graphics = GraphicsChoice::Auto;
  bool paced = true;  // false (--speed max): as fast as the host can
};

class TerminalHost : public Host {
 public:
  // Takes the terminal over; throws NotATerminal (see terminal_session.h)
  // when standard input or output is not one, HostError when it fails.
  // The settings file is the caller's store's, which outlives the host.
  TerminalHost(const TerminalOptions& options, std::vector<ScriptStep> script, FileStore& files);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void Present(const Display& display) override;
  int64_t Pace(int64_t virtual_ns) override;
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override;
  // The terminal gone, a quit signal, or the script's quit.
  bool QuitRequested() const override;
  bool Interactive() const override { return true; }
  FileStore& Files() override { return files_; }
  ScriptPlayer& script_player();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FileStore& files_;
};

}  // namespace glimpt

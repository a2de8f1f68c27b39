// The SDL2 window: shows the picture at 4:3, scaled to fit and letterboxed,
// paces virtual time to real time, and turns the keyboard into key presses.
// Alt+Enter toggles full screen and Print Screen saves a screenshot; neither
// reaches the program. Closing the window ends the program. In saver mode it
// draws into a window it did not create (a screen saver's), with the pointer
// hidden and the desktop's screen saver left alone; when the screen saver
// destroys that window the program ends as closing a window does.
//
// When another program destroys the window of a window run, the run ends
// with a HostError (exit code 1), its recordings written. When the
// connection to the X server ends, the recordings are written from Xlib's
// handler and the process ends with exit code 1 at once.
//
// Free of SDL's headers, which stay in the .cpp files of the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "linux/posix_file_store.h"
#include "linux/saver_target.h"
#include "machine/host_link.h"
#include "runner/key_script.h"
#include "runner/script_player.h"

namespace glimpt {

enum class RendererChoice { Auto, Software, Gpu };

struct WindowOptions {
  bool fullscreen = false;
  // Window size in multiples of 640 x 480, or the largest that fits the
  // desktop (saying so on stderr); 0: 2 where the desktop fits it, else 1.
  int scale = 0;
  bool paced = true;   // false (--speed max): run as fast as the host can
  std::optional<SaverTarget> saver{};  // saver mode: draw into this window (fullscreen and scale do not apply)
  bool show_fps = false;  // -fps: the frames per second in a corner of the picture
  // Auto: the GPU where OpenGL draws with one, else the CPU.
  RendererChoice renderer = RendererChoice::Auto;
};

class WindowHost : public Host {
 public:
  // Opens the window; throws HostError when no display can be opened.
  WindowHost(const WindowOptions& options, std::vector<ScriptStep> script);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void Present(const Display& display) override;
  int64_t Pace(int64_t virtual_ns) override;
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override;
  bool QuitRequested() const override;
  // Nobody can press a key in a screen saver's window.
  bool Interactive() const override;
  FileStore& Files() override { return files_; }
  ScriptPlayer& script_player();
  // Also run when the X connection ends, after the recordings are written
  // (the trace's flush, say); it must not use X.
  void AlsoFinishWhenTheDisplayEnds(std::function<void()> finish);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  PosixFileStore files_;
};

}  // namespace glimpt

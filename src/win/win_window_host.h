// The Win32 window: a window of its own class showing the picture at 4:3,
// letterboxed, through the sharp scaler into DIB sections, presented only
// where the picture changed; virtual time paced by a waitable timer; the
// keyboard turned into the same key presses as on Linux. Alt+Enter toggles
// full screen and Print Screen saves a PNG; neither reaches the program.
// Closing the window ends the program as Enter at the menu does.
//
// As a screen saver it covers every monitor (a picture on each) and ends on
// a key, a click or a real mouse move; as a preview it draws into the
// settings panel's little window until that window goes away. A window may
// have an owner (the screen saver's settings, over the panel that asked).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/key_script.h"
#include "machine/host_link.h"
#include "win/win_file_store.h"

namespace glimpt {

enum class WinWindowKind { Window, Saver, Preview };

struct WinWindowOptions {
  WinWindowKind kind = WinWindowKind::Window;
  bool fullscreen = false;
  int scale = 0;              // multiples of 640 x 480; 0: 2 where the desktop fits it, else 1
  bool paced = true;          // false (--speed max): as fast as the host can
  HWND parent = nullptr;      // the preview's parent window; a window's owner (none when not a window)
};

class WinWindowHost : public Host {
 public:
  // Opens the window; throws HostError when it cannot.
  WinWindowHost(const WinWindowOptions& options, std::vector<ScriptStep> script);
  ~WinWindowHost() override;
  WinWindowHost(const WinWindowHost&) = delete;
  WinWindowHost& operator=(const WinWindowHost&) = delete;

  void Present(const Display& display) override;
  int64_t Pace(int64_t virtual_ns) override;
  void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) override;
  bool QuitRequested() const override;
  // Nobody types into a screen saver or its preview.
  bool Interactive() const override;
  FileStore& Files() override { return files_; }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  WinFileStore files_;
};

}  // namespace glimpt

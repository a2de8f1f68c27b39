// WindowBlocks for an SDL window on X11: the blocks lie in one small
// shared-memory image of our own, reused as a ring, and go out with
// XShmPutImage, so that the X server copies only what changed and nothing
// of ours touches a window-size image.
#pragma once

#include <memory>
#include <string>

#include "linux/window_blocks.h"

struct SDL_Window;

namespace glimpt {

// nullptr, with the reason in why, where the window is not X11's or the X
// server cannot share our memory (another machine's, no MIT-SHM, an
// unusual visual): the window surface's path then draws it.
std::unique_ptr<WindowBlocks> OpenX11Blocks(SDL_Window* window, std::string& why);

}  // namespace glimpt

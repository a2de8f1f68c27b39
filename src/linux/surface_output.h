// The CPU path into an SDL window's surface: the picture sharp-scaled by the
// CPU straight into the window's memory (SDL_HINT_FRAMEBUFFER_ACCELERATION
// "0"), sending the X server only the part that changed.
#pragma once

#include <memory>

#include "linux/picture_output.h"

struct SDL_Window;

namespace glimpt {

std::unique_ptr<PictureOutput> MakeSurfaceOutput(SDL_Window* window);

}  // namespace glimpt

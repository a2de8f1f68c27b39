// The CPU path through WindowBlocks: each changed part of the picture
// sharp-scaled, so that only the pixels that changed are ever written,
// wherever they lie: in place into the window system's picture where it
// keeps one, and sent in boxes around near parts; else into a block of
// its own each and sent to its place.
#pragma once

#include <memory>

#include "linux/picture_output.h"
#include "linux/window_blocks.h"

namespace glimpt {

// Draws no frame-rate overlay (the surface path does).
std::unique_ptr<PictureOutput> MakeBlockOutput(std::unique_ptr<WindowBlocks> blocks);

}  // namespace glimpt

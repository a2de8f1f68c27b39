// The CPU path through WindowBlocks: each changed part of the picture
// sharp-scaled into a block of its own and sent to its place, so that only
// the pixels that changed are ever written or read, wherever they lie.
#pragma once

#include <memory>

#include "linux/picture_output.h"
#include "linux/window_blocks.h"

namespace glimpt {

// Draws no frame-rate overlay (the surface path does).
std::unique_ptr<PictureOutput> MakeBlockOutput(std::unique_ptr<WindowBlocks> blocks);

}  // namespace glimpt

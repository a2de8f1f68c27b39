// How the window shows the picture, whatever draws it: the window's surface
// (surface_output.h), the GPU (gpu_output.h) or X11 blocks (block_output.h
// over x11_blocks.h). Free of any window system's headers.
#pragma once

#include "display/frame.h"
#include "runner/fps_overlay.h"

namespace glimpt {

class PictureOutput {
 public:
  virtual ~PictureOutput() = default;
  // Shows frame, of which only the pixels in `changed` differ from what the
  // window shows; with redraw the whole window is drawn again (it was
  // exposed, resized or is new). An overlay (-fps) is drawn over the picture
  // on every call; the GPU path takes none.
  virtual void Show(const Frame& frame, const FrameChanges& changed, bool redraw, FpsOverlay* overlay) = 0;
  // "software" or "gpu", for messages.
  virtual const char* Name() const = 0;
};

}  // namespace glimpt

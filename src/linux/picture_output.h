// How the window shows the picture: sharp-scaled by the CPU straight into the
// window's surface, sending the X server only the part that changed; or, with
// a real GPU, the small picture uploaded and scaled there by a shader that
// computes the very same pixels.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/frame.h"
#include "display/scaler.h"
#include "runner/fps_overlay.h"
#include "runner/letterbox.h"

namespace glimpt {

enum class RendererChoice { Auto, Software, Gpu };

// True for the name an OpenGL driver gives (GL_RENDERER) when it draws with
// the CPU (Mesa's llvmpipe, softpipe, swrast and the like).
bool IsSoftwareRasteriser(std::string_view gl_renderer);

// False when the session plainly has no GPU to draw with (an X server
// without DRI or NVIDIA's GLX, as Xvfb; no render node), so OpenGL need not
// be loaded to ask.
bool SessionMayHaveGpu();
// What OpenGL in this session draws with (GL_RENDERER), from a hidden probe
// window; empty when there is no OpenGL.
std::string ProbeGlRenderer();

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

// The CPU path: the window's surface (SDL_HINT_FRAMEBUFFER_ACCELERATION "0").
std::unique_ptr<PictureOutput> MakeSurfaceOutput(SDL_Window* window);
// The GPU path (OpenGL 3.0 on a window made with SDL_WINDOW_OPENGL); nullptr,
// with the reason in why, when OpenGL cannot draw it.
std::unique_ptr<PictureOutput> MakeGpuOutput(SDL_Window* window, std::string& why);

}  // namespace glimpt

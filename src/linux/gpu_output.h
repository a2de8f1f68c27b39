// The GPU path of an SDL window: the small picture uploaded and scaled there
// by a shader that computes the very same pixels as the CPU scaler; and
// whether this session has a GPU worth drawing with.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "linux/picture_output.h"

struct SDL_Window;

namespace glimpt {

// True for the name an OpenGL driver gives (GL_RENDERER) when it draws with
// the CPU (Mesa's llvmpipe, softpipe, swrast and the like).
bool IsSoftwareRasteriser(std::string_view gl_renderer);

// False when the session plainly has no GPU to draw with (an X server
// without DRI or NVIDIA's GLX, as Xvfb; no render node), so OpenGL need not
// be loaded to ask. SDL's video must be started.
bool SessionMayHaveGpu();
// What OpenGL in this session draws with (GL_RENDERER), from a hidden probe
// window; empty when there is no OpenGL.
std::string ProbeGlRenderer();

// OpenGL 3.0 on a window made with SDL_WINDOW_OPENGL; nullptr, with the
// reason in why, when OpenGL cannot draw it.
std::unique_ptr<PictureOutput> MakeGpuOutput(SDL_Window* window, std::string& why);

}  // namespace glimpt

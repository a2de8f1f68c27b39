/*
 * Draws the machine's picture into an SDL window, either by scaling on the CPU into the window's
 * surface or through textures of an SDL renderer. Both ways fit the picture into the rectangle
 * LetterboxRect gives, remember the sizes they last drew at and turn a change of size into a full
 * redraw; otherwise they take just the changed pixels from the frame. Failing to get a surface,
 * lock or texture throws HostError. The remaining functions help to choose between the two ways: a
 * cheap look for a GPU, a costlier probe for OpenGL's renderer name, and a test of that name for
 * CPU rasterisers.
 */
#include "host/picture_output.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "host/host_error.h"

namespace glimpt {

namespace {

// A plain loop rather than memcpy: glibc's large-copy path (rep movsb) is many
// times slower into a texture's memory on some machines.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void CopyRows(const uint32_t* __restrict from, int from_pitch, uint32_t* __restrict to, int to_pitch, int width,
              int height) {
  // Both pitches count pixels, not bytes, so a pitch from SDL must be divided by 4 first.
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = from + static_cast<ptrdiff_t>(y) * from_pitch;
    uint32_t* out = to + static_cast<ptrdiff_t>(y) * to_pitch;
    int x = 0;
    // Eight pixels a step, as two 16-byte moves (GCC at -O2 leaves the plain loop scalar).
    for (; x + 8 <= width; x += 8) {
      __builtin_memcpy(out + x, in + x, 16);
      __builtin_memcpy(out + x + 4, in + x + 4, 16);
    }
    // The rest of the row: at width 19, two steps of eight copy 16 pixels and this loop the last
    // 3.
    for (; x < width; ++x) out[x] = in[x];
  }
}

// Call it right after the SDL call that failed, since a later SDL error would replace the text it
// reports.
[[noreturn]] void FailToDraw(const char* what) {
  throw HostError(std::string("cannot draw the window: ") + what + " (SDL: " + SDL_GetError() + ")");
}

// The window's surface, written directly where it is 32-bit XRGB (as X11's
// is), else through a staging picture and SDL's conversion.
class SurfaceOutput : public PictureOutput {
 public:
  explicit SurfaceOutput(SDL_Window* window) : window_(window) {}
  const char* Name() const override { return "software"; }

  // Relies on the surface keeping what earlier calls drew: pixels outside the changes are left
  // alone unless redraw is set.
  void Show(const Frame& frame, const FrameChanges& changes, bool redraw) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) FailToDraw("no window surface");
    // A new surface (the window changed size) holds nothing yet.
    if (surface != surface_ || surface->w != width_ || surface->h != height_) redraw = true;
    surface_ = surface;
    width_ = surface->w;
    height_ = surface->h;
    const PictureRect r = LetterboxRect(surface->w, surface->h);
    if (r.width <= 0 || r.height <= 0 || frame.width <= 0) return;
    scaler_.Configure(frame.width, frame.height, r.width, r.height);
    const PixelRect all{0, 0, frame.width, frame.height};
    // Must live as long as changed below, which may refer to it.
    const std::vector<PixelRect> whole{all};
    const std::vector<PixelRect>& changed = redraw ? whole : changes.rects;
    if (changed.empty()) return;  // a still picture costs nothing

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) FailToDraw("cannot lock the window surface");
    const SDL_PixelFormat* f = surface->format;
    // True when a surface pixel has the frame's own layout, 0xRRGGBB in 32 bits, so the scaler can
    // write it without conversion.
    const bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    sent_.clear();
    for (const PixelRect& part : changed) {
      PixelRect out;
      if (direct) {
        // surface->pitch is in bytes, so the row offset is added to the byte pointer before the
        // cast; r.x is added after it and counts pixels.
        auto* picture = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(r.y) * surface->pitch) + r.x;
        out = scaler_.Scale(frame.pixels.data(), frame.width, picture, surface->pitch / 4, part);
      } else {
        // The staging picture covers the letterboxed rectangle without the bars, so its rows are
        // r.width pixels apart and its origin is r's corner.
        staging_.resize(static_cast<size_t>(r.width) * r.height);
        out = scaler_.Scale(frame.pixels.data(), frame.width, staging_.data(), r.width, part);
        // Converts just the part that was scaled. That part is relative to the picture, so the
        // destination adds r.x and r.y while the source does not.
        SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_RGB888,
                          staging_.data() + static_cast<ptrdiff_t>(out.y) * r.width + out.x, r.width * 4, f->format,
                          base + static_cast<ptrdiff_t>(r.y + out.y) * surface->pitch + (r.x + out.x) * f->BytesPerPixel,
                          surface->pitch);
      }
      if (!out.empty()) sent_.push_back(SDL_Rect{r.x + out.x, r.y + out.y, out.w, out.h});
    }
    if (redraw) {
      // The bars around the picture need drawing only after the window changed.
      const Uint32 black = SDL_MapRGB(f, 0, 0, 0);
      // Top, bottom, left and right. In a 1000x600 window the picture is 800x600 at x = 100: the
      // first two bars have no height and are skipped, the others are 100 wide.
      const SDL_Rect bars[] = {{0, 0, surface->w, r.y},
                               {0, r.y + r.height, surface->w, surface->h - r.y - r.height},
                               {0, r.y, r.x, r.height},
                               {r.x + r.width, r.y, surface->w - r.x - r.width, r.height}};
      for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // After a redraw the bars have changed too, and they are not in sent_, so the whole window is
    // sent.
    if (redraw) {
      SDL_UpdateWindowSurface(window_);
    } else if (!sent_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
    }
  }

 private:
  SDL_Window* window_;
  // Kept for comparison with the next call's surface; SDL owns it, so it is not freed here.
  SDL_Surface* surface_ = nullptr;
  int width_ = 0, height_ = 0;
  SharpScaler scaler_;
  std::vector<uint32_t> staging_;
  // A member, like staging_, so that its memory is reused from one frame to the next.
  std::vector<SDL_Rect> sent_;
};

// The GPU path: the picture at its own size in a texture, only the changed
// rows uploaded; the GPU widens it by nearest neighbour to a whole multiple
// near the window's size and then scales that linearly into the window.
class GpuOutput : public PictureOutput {
 public:
  // Takes ownership of the renderer; the destructor destroys it.
  explicit GpuOutput(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~GpuOutput() override {
    // Textures go before the renderer: destroying a renderer also frees its textures, and these
    // pointers would then dangle.
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (native_) SDL_DestroyTexture(native_);
    SDL_DestroyRenderer(renderer_);
  }
  const char* Name() const override { return "gpu"; }

  void Show(const Frame& frame, const FrameChanges& changes, bool redraw) override {
    if (frame.width <= 0 || frame.height <= 0) return;
    // One upload of the box around the changes: the picture is small.
    PixelRect changed = changes.bounds;
    // A new texture has no defined contents, so the whole frame is uploaded whatever the caller
    // says has changed.
    if (!native_ || native_width_ != frame.width || native_height_ != frame.height) {
      if (native_) SDL_DestroyTexture(native_);
      native_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                  frame.height);
      if (!native_) FailToDraw("cannot make the picture's texture");
      SDL_SetTextureScaleMode(native_, SDL_ScaleModeNearest);
      native_width_ = frame.width;
      native_height_ = frame.height;
      changed = {0, 0, frame.width, frame.height};
    }
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    // The remembered size starts at -1, which no real output has, so the first call that gets here
    // redraws.
    if (output_width != output_width_ || output_height != output_height_) redraw = true;
    output_width_ = output_width;
    output_height_ = output_height;
    const PictureRect r = LetterboxRect(output_width, output_height);
    if (r.width <= 0 || r.height <= 0) return;
    // The whole multiple nearest the window's size on each axis.
    const int kx = std::max(1, static_cast<int>(std::lround(static_cast<double>(r.width) / frame.width)));
    // A 640x400 frame shown at 1600x1200 gives 2.5 and 3, which round to 3 and 3: the texture is
    // 1920x1200 and is then shrunk to fit. The lower limit of 1 matters when the window is under
    // half the frame's size, where rounding would give 0.
    const int ky = std::max(1, static_cast<int>(std::lround(static_cast<double>(r.height) / frame.height)));
    if (!prescaled_ || prescaled_width_ != kx * frame.width || prescaled_height_ != ky * frame.height) {
      if (prescaled_) SDL_DestroyTexture(prescaled_);
      // Drawing into a texture needs target access, which is why MakeGpuOutput asks for a renderer
      // that supports it.
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, kx * frame.width,
                                     ky * frame.height);
      if (!prescaled_) FailToDraw("cannot make the scaling texture");
      SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescaled_width_ = kx * frame.width;
      prescaled_height_ = ky * frame.height;
      redraw = true;
    }
    if (changed.empty() && !redraw) return;  // a still picture costs nothing
    if (!changed.empty()) {
      const SDL_Rect rect{changed.x, changed.y, changed.w, changed.h};
      void* pixels = nullptr;
      int pitch = 0;
      // Locked memory need not hold the texture's old pixels, so the copy below has to fill the
      // whole rectangle.
      if (SDL_LockTexture(native_, &rect, &pixels, &pitch) != 0) FailToDraw("cannot update the picture's texture");
      // The locked pointer already stands at the rectangle's corner; the offset is needed on the
      // frame's side alone.
      CopyRows(frame.pixels.data() + static_cast<ptrdiff_t>(changed.y) * frame.width + changed.x, frame.width,
               static_cast<uint32_t*>(pixels), pitch / 4, changed.w, changed.h);
      SDL_UnlockTexture(native_);
    }
    // First pass: the picture goes into the prescaled texture by nearest neighbour, which keeps
    // pixel edges sharp. Resetting the target to null sends what follows to the window.
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, native_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The back buffer's contents are undefined after a present, so each drawn frame clears it,
    // which also paints the bars.
    SDL_RenderClear(renderer_);
    const SDL_Rect destination{r.x, r.y, r.width, r.height};
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &destination);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* native_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int native_width_ = 0, native_height_ = 0;
  int prescaled_width_ = 0, prescaled_height_ = 0;
  int output_width_ = -1, output_height_ = -1;
};

}  // namespace

// The largest 4:3 rectangle that fits, centred. 1920x1080 compares 5760 with 4320, so the height
// limits: 1440x1080 at x = 240. 1000x900 compares 3000 with 3600, so the width limits: 1000x750 at
// y = 75. The products are 64-bit so that large sizes cannot overflow. A zero size gives an empty
// rectangle, which both Show methods check for.
PictureRect LetterboxRect(int output_width, int output_height) {
  PictureRect r;
  if (static_cast<int64_t>(output_width) * 3 >= static_cast<int64_t>(output_height) * 4) {
    r.height = output_height;
    r.width = static_cast<int>(static_cast<int64_t>(output_height) * 4 / 3);
  } else {
    r.width = output_width;
    r.height = static_cast<int>(static_cast<int64_t>(output_width) * 3 / 4);
  }
  r.x = (output_width - r.width) / 2;
  r.y = (output_height - r.height) / 2;
  return r;
}

// Looks for a case-sensitive part of the name, since drivers add details around it. An empty name,
// as from a failed probe, gives false.
bool IsSoftwareRasteriser(std::string_view gl_renderer) {
  for (const std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"}) {
    if (gl_renderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

// A hint, not a proof: true means that a GPU path seems to exist, not that a renderer can be made.
// Without an initialised SDL video driver the answer is false.
bool SessionMayHaveGpu() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  if (std::strcmp(driver, "x11") == 0) {
    // An X server drives a GPU through one of these; Xvfb offers none, and
    // asking costs nothing, where loading OpenGL to find out costs some 60 MB.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return false;
    using OpenDisplay = void* (*)(const char*);
    using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
    using CloseDisplay = int (*)(void*);
    const auto open_display = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    const auto query_extension = reinterpret_cast<QueryExtension>(dlsym(x11, "XQueryExtension"));
    const auto close_display = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
    bool found = false;
    if (open_display && query_extension && close_display) {
      if (void* display = open_display(nullptr)) {
        for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
          int opcode = 0, event = 0, error = 0;
          // Once one extension is found, the short circuit leaves the server unasked about the
          // rest.
          found = found || query_extension(display, name, &opcode, &event, &error) != 0;
        }
        close_display(display);
      }
    }
    dlclose(x11);
    return found;
  }
  if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return false;
  // Other drivers, such as Wayland, are judged by the kernel's render nodes (renderD128 and up).
  // With the error code, a missing /dev/dri gives an empty loop instead of an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// Needs a real context, since glGetString answers only with one current; a hidden 1x1 window
// provides it. Returns an empty string if any step fails.
std::string ProbeGlRenderer() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!probe) return {};
  std::string name;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    if (const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
      // Copied into a string at once, because the text belongs to the context deleted below.
      if (const unsigned char* text = get_string(kGlRenderer)) name = reinterpret_cast<const char*>(text);
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return name;
}

std::unique_ptr<PictureOutput> MakeSurfaceOutput(SDL_Window* window) { return std::make_unique<SurfaceOutput>(window); }

// Returns null and puts SDL's reason into why instead of throwing, so the caller can fall back to
// another output; why is untouched on success.
std::unique_ptr<PictureOutput> MakeGpuOutput(SDL_Window* window, std::string& why) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) {
    why = SDL_GetError();
    return nullptr;
  }
  return std::make_unique<GpuOutput>(renderer);
}

}  // namespace glimpt

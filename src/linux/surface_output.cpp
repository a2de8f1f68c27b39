/*
 * Draws a frame into an SDL window with the CPU and hands the touched rectangles to SDL. Each call
 * fetches the window's surface, fits the letterboxed picture into it, scales the changed parts,
 * puts the frame-rate overlay on top, and then updates the window. The surface last seen is
 * remembered between calls, so that a replaced or resized one turns a partial update into a full
 * redraw. Drawing happens between locking and unlocking the surface, and the update comes last.
 */
#include "linux/surface_output.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/scaler.h"
#include "runner/host_error.h"
#include "runner/letterbox.h"

namespace glimpt {

namespace {

[[noreturn]] void FailToDraw(const char* what) {
  throw HostError(std::string("cannot draw the window: ") + what + " (SDL: " + SDL_GetError() + ")");
}

// The window's surface, written directly where it is 32-bit XRGB (as X11's
// is), else through a staging picture and SDL's conversion.
class SurfaceOutput : public PictureOutput {
 public:
  explicit SurfaceOutput(SDL_Window* window) : window_(window) {}
  const char* Name() const override { return "software"; }

  void Show(const Frame& frame, const FrameChanges& changes, bool redraw, FpsOverlay* overlay) override {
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
    const std::vector<PixelRect> whole{all};
    // A reference to either list, without a copy; the local whole list has to outlive the loop
    // below.
    const std::vector<PixelRect>& changed = redraw ? whole : changes.rects;
    if (changed.empty() && !overlay) return;  // a still picture costs nothing

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) FailToDraw("cannot lock the window surface");
    const SDL_PixelFormat* f = surface->format;
    // All three masks count, not just the four bytes: with red and blue swapped, a pixel written
    // as 0xRRGGBB would show the wrong colours.
    const bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    sent_.clear();
    // Straight into the window's memory the X server reads; through the
    // staging picture, which SDL reads back at once.
    scaler_.SetOutputShared(direct);
    for (const PixelRect& part : changed) {
      PixelRect out;
      if (direct) {
        auto* picture = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(r.y) * surface->pitch) + r.x;
        // Rows are a surface row apart, not a picture row: with a pitch of 4000 bytes the step is
        // 1000 pixels, even if the picture is 800 wide.
        out = scaler_.Scale(frame.pixels.data(), frame.width, picture, surface->pitch / 4, part);
      } else {
        // While the size stays the same, resizing keeps the pixels, so the overlay below can go
        // over parts scaled in earlier calls.
        staging_.resize(static_cast<size_t>(r.width) * r.height);
        out = scaler_.Scale(frame.pixels.data(), frame.width, staging_.data(), r.width, part);
        SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_RGB888,
                          staging_.data() + static_cast<ptrdiff_t>(out.y) * r.width + out.x, r.width * 4, f->format,
                          base + static_cast<ptrdiff_t>(r.y + out.y) * surface->pitch + (r.x + out.x) * f->BytesPerPixel,
                          surface->pitch);
      }
      // The scaler's result is relative to the picture; adding r.x and r.y makes it relative to
      // the window, as SDL expects.
      if (!out.empty()) sent_.push_back(SDL_Rect{r.x + out.x, r.y + out.y, out.w, out.h});
    }
    if (overlay) {
      // Over the picture where it lies in the window's memory, else over the staging picture.
      const PixelRect box = ClipTo(overlay->Box(r.height), r.width, r.height);
      if (direct) {
        auto* picture = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(r.y) * surface->pitch) + r.x;
        overlay->DrawOnto(picture, r.width, r.height, surface->pitch / 4, FpsOverlay::Clock::now());
      } else if (!box.empty()) {
        staging_.resize(static_cast<size_t>(r.width) * r.height);
        overlay->DrawOnto(staging_.data(), r.width, r.height, r.width, FpsOverlay::Clock::now());
        SDL_ConvertPixels(box.w, box.h, SDL_PIXELFORMAT_RGB888,
                          staging_.data() + static_cast<ptrdiff_t>(box.y) * r.width + box.x, r.width * 4, f->format,
                          base + static_cast<ptrdiff_t>(r.y + box.y) * surface->pitch + (r.x + box.x) * f->BytesPerPixel,
                          surface->pitch);
      }
      if (!box.empty()) sent_.push_back(SDL_Rect{r.x + box.x, r.y + box.y, box.w, box.h});
    }
    if (redraw) {
      // The bars around the picture need drawing only after the window changed.
      const Uint32 black = SDL_MapRGB(f, 0, 0, 0);
      // With a picture of 800 x 600 at (100, 0) in a 1000 x 600 surface, the side bars are 100
      // wide and the other two have height 0, so they are skipped.
      const SDL_Rect bars[] = {{0, 0, surface->w, r.y},
                               {0, r.y + r.height, surface->w, surface->h - r.y - r.height},
                               {0, r.y, r.x, r.height},
                               {r.x + r.width, r.y, surface->w - r.x - r.width, r.height}};
      for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // The bars are not in the sent list, so a redraw has to update the whole window.
    if (redraw) {
      SDL_UpdateWindowSurface(window_);
    } else if (!sent_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
    }
  }

 private:
  // Not owned: the window must outlive this object, which is why the host resets its output before
  // destroying the window.
  SDL_Window* window_;
  // Kept for comparison with the next call's surface; SDL owns it, so it is never freed here.
  SDL_Surface* surface_ = nullptr;
  int width_ = 0, height_ = 0;
  SharpScaler scaler_;
  std::vector<uint32_t> staging_;
  std::vector<SDL_Rect> sent_;
};

}  // namespace

std::unique_ptr<PictureOutput> MakeSurfaceOutput(SDL_Window* window) { return std::make_unique<SurfaceOutput>(window); }

}  // namespace glimpt

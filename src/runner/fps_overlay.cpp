/*
 * Counts the frames it draws on and puts their rate in the bottom-left corner. DrawOnto closes an
 * interval once a second has passed and renews the text, Box takes its width from that text, and
 * Due only compares times.
 */
#include "runner/fps_overlay.h"

#include <algorithm>
#include <cstdio>

#include "display/font.h"

namespace glimpt {

namespace {

constexpr auto kUpdateInterval = std::chrono::seconds(1);
constexpr uint32_t kInk = 0x00FFFFFF;
constexpr uint32_t kPaper = 0x00000000;

}  // namespace

// False until the first DrawOnto has set since_, then true from one second on until DrawOnto
// begins a new interval.
bool FpsOverlay::Due(Clock::time_point now) const { return started_ && now - since_ >= kUpdateInterval; }

// The 8 x 16 font, larger on large screens, on a black box with a margin.
PixelRect FpsOverlay::Box(int height) const {
  const Font& font = Font8x16();
  const int scale = std::max(1, height / 540);
  const int margin = 4 * scale;
  const int box_width = static_cast<int>(text_.size()) * font.width * scale + 2 * margin;
  const int box_height = font.height * scale + 2 * margin;
  return {0, height - box_height, box_width, box_height};
}

void FpsOverlay::DrawOnto(uint32_t* pixels, int width, int height, int stride_pixels, Clock::time_point now) {
  if (!started_) {
    started_ = true;
    since_ = now;
  }
  ++frames_;
  if (now - since_ >= kUpdateInterval) {
    const double seconds = std::chrono::duration<double>(now - since_).count();
    char text[32];
    // N frames span N - 1 gaps: 71 frames from 0 s to 1 s give 70.0. The present frame also opens
    // the next interval, so the count restarts at 1.
    std::snprintf(text, sizeof text, "FPS: %.1f", (frames_ - 1) / seconds);
    text_ = text;
    since_ = now;
    frames_ = 1;
  }
  const Font& font = Font8x16();
  const int scale = std::max(1, height / 540);
  const int margin = 4 * scale;
  const PixelRect box = Box(height);
  const int box_width = box.w, box_height = box.h;
  const int left = 0;
  const int top = height - box_height;
  for (int y = std::max(0, top); y < height; ++y) {
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride_pixels;
    const int glyph_row = (y - top - margin) / scale;
    for (int x = left; x < std::min(width, left + box_width); ++x) {
      uint32_t colour = kPaper;
      const int column = (x - left - margin) / scale;
      // Division rounds toward zero, so a small negative offset in the margin also gives row or
      // column 0; the margin tests keep glyphs out of it.
      if (x - left >= margin && y - top >= margin && glyph_row < font.height &&
          column < static_cast<int>(text_.size()) * font.width) {
        const uint8_t code = static_cast<uint8_t>(text_[column / font.width]);
        if (font.RowBits(code, glyph_row) & (0x80 >> (column % font.width))) colour = kInk;
      }
      row[x] = colour;
    }
  }
}

}  // namespace glimpt

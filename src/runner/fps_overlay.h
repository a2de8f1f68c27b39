// -fps, as xscreensaver's programs have it: the frames per second shown in
// the bottom-left corner of the picture on the screen (not of the emulated
// display, which stays as the program drew it), once a second anew.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "display/pixel_rect.h"

namespace glimpt {

class FpsOverlay {
 public:
  using Clock = std::chrono::steady_clock;

  // True when a second has passed since the rate was last worked out: the
  // picture should be drawn again even if it has not changed.
  bool Due(Clock::time_point now) const;
  // Counts a frame drawn at `now` and draws the rate over the picture of
  // width x height pixels (0x00RRGGBB, stride_pixels apart a row).
  void DrawOnto(uint32_t* pixels, int width, int height, int stride_pixels, Clock::time_point now);
  // The box DrawOnto covers in a picture `height` pixels high (at its
  // bottom-left corner; it may reach beyond a very small picture).
  PixelRect Box(int height) const;
  // The text drawn: "FPS: 70.0" (the rate of the last second), "FPS: -" before the first.
  const std::string& text() const { return text_; }

 private:
  bool started_ = false;
  Clock::time_point since_;
  int frames_ = 0;
  std::string text_ = "FPS: -";
};

}  // namespace glimpt

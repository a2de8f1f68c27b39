// F7: single pixels at random places in the colours 1 to 15 in turn; every
// 6000 pixels a black sweep from left to right clears the screen.
#include <cstdint>

#include "effects/effects.h"

namespace glimpt {

namespace {

constexpr float kPixelsPerScreen = 6000;

}  // namespace

void PixelsRUs(Machine& m, const int16_t& delay) {
  float colour = 0;
  float pixel_x = 0;
  float pixel_y = 0;
  // Back to 0 at every wipe, so it never climbs to where a float stops
  // counting in ones.
  float pixel_count = 0;

  m.ClearScreen();
  m.SetMode(DisplayMode::Vga640x480x16);
  m.Randomize(m.SecondsSinceMidnight());

  for (;;) {
    for (colour = 1; colour <= 15; ++colour) {
      m.SetColor(static_cast<int>(colour));
      // Kept real: the display takes the nearest pixel, so a point may land
      // one or two beyond the last column or row and set nothing.
      pixel_x = 641 * m.Random();
      pixel_y = 481 * m.Random();
      m.PlotPoint(At(pixel_x, pixel_y));
      ++pixel_count;
      m.Pause(delay);
      if (pixel_count == kPixelsPerScreen) {
        for (float w = 0; w <= 639; ++w) m.DrawLine(At(w, 0), At(w, 480), 0);
        pixel_count = 0;
      }
      if (!m.PollKey().empty()) return;
    }
  }
}

}  // namespace glimpt

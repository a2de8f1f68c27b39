#include <algorithm>
#include <cstdint>

#include "effects/effects.h"

namespace glimpt {

void SixteenColorPrism(Machine& m, const int16_t& delay, const int16_t& color_interval,
                       const int16_t& color_speed) {
  m.Randomize(m.SecondsSinceMidnight());
  m.SetMode(DisplayMode::Vga640x480x16);

  // Only a hand-written settings file can hold an interval or speed below 1;
  // such a value counts as 1, so every sweep ends and nothing divides by zero.
  // Both are read again at each use: a nested handler may change them.
  const auto step = [&] { return std::max<int16_t>(1, color_interval); };
  const auto colour_due = [&](int16_t e) { return e % std::max<int16_t>(1, color_speed) == 0; };

  for (;;) {
    const int16_t centre_x = static_cast<int16_t>(10 + Floor(m.Random() * 630));
    const int16_t centre_y = static_cast<int16_t>(10 + Floor(m.Random() * 470));
    int16_t colour = static_cast<int16_t>(1 + Floor(m.Random() * 15));

    // Top edge, left to right; the lines end on row 1.
    for (int16_t e = 0, i = step(); e <= 640; e += i) {
      m.DrawLine(At(centre_x, centre_y), At(e, 1), colour);
      if (colour_due(e)) colour = static_cast<int16_t>(1 + Floor(m.Random() * 15));
      m.Pause(delay);
    }
    if (!m.PollKey().empty()) return;

    // Right edge, top to bottom, just beyond the last column.
    for (int16_t e = 0, i = step(); e <= 480; e += i) {
      m.DrawLine(At(centre_x, centre_y), At(640, e), colour);
      if (colour_due(e)) colour = static_cast<int16_t>(1 + Floor(m.Random() * 15));
      m.Pause(delay);
    }
    if (!m.PollKey().empty()) return;

    // Bottom edge, right to left, just below the last row.
    for (int16_t e = 640, i = step(); e >= 0; e -= i) {
      m.DrawLine(At(centre_x, centre_y), At(e, 480), colour);
      if (colour_due(e)) colour = static_cast<int16_t>(1 + Floor(m.Random() * 15));
      m.Pause(delay);
    }
    if (!m.PollKey().empty()) return;

    // Left edge, bottom to top.
    for (int16_t e = 480, i = step(); e >= 0; e -= i) {
      m.DrawLine(At(centre_x, centre_y), At(0, e), colour);
      if (colour_due(e)) colour = static_cast<int16_t>(1 + Floor(m.Random() * 15));
      m.Pause(delay);
    }
    if (!m.PollKey().empty()) return;
  }
}

}  // namespace glimpt

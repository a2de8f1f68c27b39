// F8: a target of concentric rings grows at a random place, each ring in its
// own colour, and is erased again from the outside in; then the next one.
#include <cstdint>

#include "effects/effects.h"

namespace glimpt {

void MovingTargets(Machine& m, const int16_t& delay) {
  int16_t centre_x = 0;
  int16_t centre_y = 0;
  int16_t largest_radius = 0;
  int16_t colour = 0;

  m.Randomize(m.SecondsSinceMidnight());
  m.SetMode(DisplayMode::Ega320x200x16);
  m.ClearScreen();

  for (;;) {
    centre_x = RoundToInt(m.Random() * 320 + 1);
    centre_y = RoundToInt(m.Random() * 200 + 1);
    largest_radius = RoundToInt(m.Random() * 100 + 15);
    colour = static_cast<int16_t>(Floor(m.Random() * 15 + 1));

    for (int16_t radius = 1; radius <= largest_radius; ++radius) {
      m.DrawCircle(At(centre_x, centre_y), radius, colour);
      colour = static_cast<int16_t>(Floor(m.Random() * 15 + 1));
      if (!m.PollKey().empty()) {
        m.ClearScreen();
        return;
      }
      m.Pause(delay);
    }
    m.Pause(delay);

    // A black ring of the same radius covers exactly the ring drawn with it.
    for (int16_t radius = largest_radius; radius >= 1; --radius) {
      m.DrawCircle(At(centre_x, centre_y), radius, 0);
      if (!m.PollKey().empty()) {
        m.ClearScreen();
        return;
      }
      m.Pause(delay);
    }
    m.Pause(delay);
  }
}

}  // namespace glimpt

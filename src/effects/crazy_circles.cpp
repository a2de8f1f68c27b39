// F4: trails of small filled discs in six directions, then scattered discs,
// then a clockwise wipe of black lines from a random point, over and over.
#include <cstdint>

#include "effects/effects.h"

namespace glimpt {

namespace {

constexpr int16_t kTrailSteps = 2500;
constexpr int16_t kScatterSteps = 7000;

int16_t DrawX(Machine& m) { return static_cast<int16_t>(Floor(m.Random() * 320) + 1); }
int16_t DrawY(Machine& m) { return static_cast<int16_t>(Floor(m.Random() * 200) + 1); }
int16_t DrawColour(Machine& m) { return static_cast<int16_t>(Floor(m.Random() * 15) + 1); }

// The fill starts on the centre that the circle leaves as the last point
// referenced; off the page, or on a pixel of the disc's colour, it paints
// nothing, which is what gives partial rings and bare outlines.
void DrawDisc(Machine& m, int16_t x, int16_t y, int16_t colour) {
  m.DrawCircle(At(x, y), 10, colour);
  m.FloodFill(Step(0, 0), colour, colour);
}

bool OutOfRangeX(int16_t x) { return x < 0 || x > 320; }
bool OutOfRangeY(int16_t y) { return y < 0 || y > 200; }

}  // namespace

void CrazyCircles(Machine& m, const int16_t& delay) {
  int16_t disc_x = 0;
  int16_t disc_y = 0;
  int16_t colour = 0;
  int16_t step_count = 0;

  m.SetMode(DisplayMode::Ega320x200x16);
  m.Randomize(m.SecondsSinceMidnight());
  step_count = 0;

  for (;;) {
    disc_x = DrawX(m);
    disc_y = DrawY(m);

    // Stages 1 to 6: trails. The moves of each stage, on the screen: down
    // right, down left, right, down, up left, up right.
    for (int stage = 1; stage <= 6; ++stage) {
      if (stage > 1) {
        disc_x = DrawX(m);
        disc_y = DrawY(m);
        colour = DrawColour(m);
        step_count = 0;
        if (!m.PollKey().empty()) return;
      }
      while (step_count < kTrailSteps) {
        colour = DrawColour(m);
        ++step_count;
        DrawDisc(m, disc_x, disc_y, colour);
        if (!m.PollKey().empty()) return;
        switch (stage) {
          case 3:
            disc_x = static_cast<int16_t>(disc_x + 2);
            if (OutOfRangeX(disc_x)) {
              disc_x = DrawX(m);
              disc_y = DrawY(m);
            }
            break;
          case 4:
            disc_y = static_cast<int16_t>(disc_y + 2);
            if (OutOfRangeY(disc_y)) {
              disc_y = DrawY(m);
              disc_x = DrawX(m);
            }
            break;
          default: {
            const int dx = (stage == 2 || stage == 5) ? -1 : +1;
            const int dy = (stage == 5 || stage == 6) ? -1 : +1;
            disc_x = static_cast<int16_t>(disc_x + dx);
            disc_y = static_cast<int16_t>(disc_y + dy);
            if (OutOfRangeX(disc_x)) disc_x = DrawX(m);
            if (OutOfRangeY(disc_y)) disc_y = DrawY(m);
            break;
          }
        }
        m.Pause(delay);
        const bool straight_stage = stage == 3 || stage == 4;
        if (!straight_stage || step_count != kTrailSteps) m.Randomize(m.SecondsSinceMidnight());
      }
    }

    // Stage 7: scattered discs, all in the one colour drawn before it.
    disc_x = DrawX(m);
    disc_y = DrawY(m);
    colour = DrawColour(m);
    step_count = 0;
    if (!m.PollKey().empty()) return;
    while (step_count < kScatterSteps) {
      ++step_count;
      DrawDisc(m, disc_x, disc_y, colour);
      if (!m.PollKey().empty()) return;
      disc_x = static_cast<int16_t>(Floor(m.Random() * 320));
      disc_y = static_cast<int16_t>(Floor(m.Random() * 200));
      m.Pause(delay);
      m.Randomize(m.SecondsSinceMidnight());
    }
    step_count = 0;
    if (!m.PollKey().empty()) return;

    // Stage 8: the wipe, clockwise from the top edge.
    const int16_t wipe_x = static_cast<int16_t>(Floor(m.Random() * 320));
    const int16_t wipe_y = static_cast<int16_t>(Floor(m.Random() * 200));
    for (int16_t e = 0; e <= 320; ++e) {
      m.DrawLine(At(wipe_x, wipe_y), At(e, 0), 0);
      m.Pause(delay);
    }
    if (!m.PollKey().empty()) return;
    for (int16_t e = 0; e <= 200; ++e) {
      m.DrawLine(At(wipe_x, wipe_y), At(320, e), 0);
      m.Pause(delay);
    }
    if (!m.PollKey().empty()) return;
    for (int16_t e = 320; e >= 0; --e) {
      m.DrawLine(At(wipe_x, wipe_y), At(e, 200), 0);
      m.Pause(delay);
    }
    if (!m.PollKey().empty()) return;
    for (int16_t e = 200; e >= 0; --e) {
      m.DrawLine(At(wipe_x, wipe_y), At(0, e), 0);
      m.Pause(delay);
    }

    m.ClearScreen();
    if (!m.PollKey().empty()) return;
  }
}

}  // namespace glimpt

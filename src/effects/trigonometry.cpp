// F6: rosettes of one small triangle turned again and again about its top
// corner, forty to a screen, then a wipe from the top row down.
#include <cstdint>
#include <string>

#include "effects/effects.h"

namespace glimpt {

namespace {

// Down right, across to the left, up right: the pen ends where it started.
constexpr const char* kTriangle = "F50 L100 E50";

// The turn command that refers to the real holding the angle; the turtle
// takes the value the variable holds when the command runs.
std::string TurnCommand(const float& angle) { return "TA" + TurtleReference(angle); }

}  // namespace

void Trigonometry(Machine& m, const int16_t& delay) {
  int16_t centre_x = 0;
  int16_t centre_y = 0;
  int16_t a = 0;
  int16_t colour = 0;
  int16_t angle_step = 0;
  float turn_angle = 0;

  m.SetMode(DisplayMode::Ega640x350x16);
  m.Randomize(m.SecondsSinceMidnight());

  for (;;) {
    for (float rosette = 1; rosette <= 40; ++rosette) {
      centre_x = RoundToInt(m.Random() * 639 + 1);
      centre_y = RoundToInt(m.Random() * 349 + 1);
      a = RoundToInt(m.Random() * 36 + 1);
      colour = RoundToInt(m.Random() * 15 + 1);
      // 1 and 16 each come half as often as the others; together they make
      // colour 1 as likely as the rest.
      if (colour > 15 || colour < 1) colour = 1;
      m.SetColor(colour);
      angle_step = static_cast<int16_t>(a % 36);
      if (angle_step == 0) angle_step = 1;

      // The point gives the triangles their colour and their top corner.
      m.PlotPoint(At(centre_x, centre_y));
      // Still turned by the last angle of the rosette before.
      m.DrawTurtle(kTriangle);
      for (turn_angle = 0; turn_angle <= 360; turn_angle += angle_step) {
        if (!m.PollKey().empty()) return;
        m.DrawTurtle(TurnCommand(turn_angle));
        m.DrawTurtle(kTriangle);
        m.Pause(delay);
      }
      if (!m.PollKey().empty()) return;
      m.Pause(delay);
    }

    for (float row = 0; row <= 349; ++row) {
      if (!m.PollKey().empty()) return;
      m.DrawLine(At(0, row), At(640, row), 0);
      m.Pause(delay);
    }
    if (!m.PollKey().empty()) return;
  }
}

}  // namespace glimpt

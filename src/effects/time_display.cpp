// F5: an analogue clock face at a random place and the running time text at
// another; a new face in new colours each minute.
#include <cstdint>
#include <string>
#include <string_view>

#include "effects/effects.h"

namespace glimpt {

namespace {

// The two minute digits of a "HH:MM:SS" text.
std::string MinuteDigits(const std::string& time_text) { return time_text.substr(3, 2); }

// The decimal number at the start of a text, up to the first non-digit.
int LeadingNumber(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A hand: the turn angle as a referenced value, then a move up that leaves
// the pen on the centre.
std::string HandCommands(int16_t angle, int length) {
  return "TA" + TurtleReference(angle) + "NU" + std::to_string(length);
}

}  // namespace

void TimeDisplay(Machine& m) {
  int16_t outline_colour = 0;
  int16_t fill_colour = 0;
  int16_t centre_x = 0;
  int16_t centre_y = 0;
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t hour_angle = 0;
  int16_t minute_angle = 0;
  int16_t text_column = 0;
  int16_t text_row = 0;
  std::string minute_text;
  std::string last_key;

  m.Randomize(m.SecondsSinceMidnight());
  m.SetMode(DisplayMode::Ega640x200x16);

  for (;;) {
    m.ClearScreen();
    outline_colour = RoundToInt(m.Random() * 15 + 1);
    // Only a first draw can give the end values 60 and 580 (50 and 150).
    centre_x = RoundToInt(m.Random() * 580 + 60);
    if (centre_x < 60 || centre_x > 580) {
      do {
        centre_x = RoundToInt(m.Random() * 580 + 60);
      } while (!(centre_x > 60 && centre_x < 580));
    }
    centre_y = RoundToInt(m.Random() * 150 + 50);
    if (centre_y < 50 || centre_y > 150) {
      do {
        centre_y = RoundToInt(m.Random() * 150 + 50);
      } while (!(centre_y > 50 && centre_y < 150));
    }
    m.DrawCircle(At(centre_x, centre_y), 78, outline_colour);

    minute_text = MinuteDigits(m.TimeOfDay());
    hour = RoundToInt(LeadingNumber(m.TimeOfDay()));
    minute = RoundToInt(LeadingNumber(minute_text));
    // In the last half second before midnight the clock text reads hour 24;
    // with a minute of 59 still in hand that would turn the hand past -360,
    // which the turtle refuses. Hour 24 is midnight: take it as 0.
    hour = static_cast<int16_t>(hour % 24);
    hour_angle = RoundToInt(360 - (30 * hour + minute / 2.0f));
    minute_angle = static_cast<int16_t>(360 - 6 * minute);

    // The hands draw in the outline's colour, the last one drawn with, from
    // the centre where the circle left the pen.
    m.DrawTurtle(HandCommands(hour_angle, 19));
    m.DrawTurtle(HandCommands(minute_angle, 27));

    fill_colour = static_cast<int16_t>(Floor(m.Random() * 15 + 1));
    m.SetColor(fill_colour);  // the time text keeps this first colour
    while (fill_colour == outline_colour) fill_colour = static_cast<int16_t>(Floor(m.Random() * 15 + 1));
    m.FloodFill(At(centre_x - 12, centre_y - 12), fill_colour, outline_colour);

    text_column = static_cast<int16_t>(Floor(m.Random() * 70 + 1));
    text_row = static_cast<int16_t>(Floor(m.Random() * 23 + 1));
    do {
      m.Locate(text_row, text_column);
      m.PrintText(m.TimeOfDay(), true);
      last_key = m.PollKey();
    } while (MinuteDigits(m.TimeOfDay()) == minute_text && last_key.empty());

    if (!last_key.empty()) return;
  }
}

}  // namespace glimpt

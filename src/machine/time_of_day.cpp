/*
 * Converts clock text to hundredths of a second since midnight, and such a count to seconds or to
 * HH:MM:SS text.
 */
#include "machine/time_of_day.h"

#include <cstdio>

namespace glimpt {

std::optional<int64_t> ParseClockText(std::string_view text) {
  int h = 0, m = 0, s = 0, hh = 0;
  char tail = 0;
  const std::string copy(text);
  int fields = std::sscanf(copy.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &hh, &tail);
  if (fields == 5) return std::nullopt;
  if (fields < 3) return std::nullopt;
  if (fields == 3) {
    // Three fields may hide a tail, as in "12:00:00." or "12:00:00x"; this scan reads a character
    // straight after the seconds and so turns such text away.
    fields = std::sscanf(copy.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail);
    if (fields != 3) return std::nullopt;
    hh = 0;
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || hh < 0 || hh > 99) return std::nullopt;
  return ((h * 60LL + m) * 60 + s) * 100 + hh;
}

float SecondsOfHundredths(int64_t t) {
  // A count past midnight starts over: 8640050 gives 0.5.
  t %= kHundredthsPerDay;
  const int64_t whole = t / 100;
  return static_cast<float>(whole) + static_cast<float>(t % 100) / 100.0f;
}

std::string TimeTextOfHundredths(int64_t t) {
  t %= kHundredthsPerDay;
  int64_t seconds = t / 100;
  // Rounding comes after the wrap to one day, so 8639950 becomes 86400 seconds and the hour 24.
  if (t % 100 >= 50) ++seconds;
  const int64_t h = seconds / 3600;
  const int64_t m = (seconds / 60) % 60;
  const int64_t s = seconds % 60;
  // Two digits each (the hour is at most 24): written directly, as this is
  // read thousands of times a second by the clock effect.
  const auto digits = [](int64_t v, char* out) {
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
  };
  std::string text = "00:00:00";
  digits(h, &text[0]);
  digits(m, &text[3]);
  digits(s, &text[6]);
  return text;
}

}  // namespace glimpt

// What each service costs in virtual time, in nanoseconds, for a 386-class
// PC at 25 MHz running compiled code that checks for events between steps.
// Tuned so that every effect runs at a pleasant pace at the shipped settings.
#pragma once

#include <cstdint>

namespace glimpt {

struct CostTable {
  int64_t pause_iteration = 2'000;
  int64_t poll_key = 20'000;
  int64_t locate = 20'000;
  int64_t set_color = 20'000;
  int64_t random = 15'000;
  int64_t randomize = 20'000;
  int64_t clock_read = 50'000;        // SecondsSinceMidnight, TimeOfDay
  int64_t plot_point = 20'000;
  int64_t line = 30'000;
  int64_t line_pixel_256 = 300;       // per pixel in the 256-colour mode
  int64_t line_pixel_16 = 600;        // per pixel in the 16-colour (planar) modes
  int64_t circle = 300'000;
  int64_t circle_pixel = 2'000;
  int64_t fill = 600'000;
  int64_t fill_pixel = 500;
  int64_t clear_pixel = 100;          // ClearScreen and SetMode of a graphics mode
  int64_t clear_text = 50'000;        // ClearScreen and SetMode of the text mode
  int64_t page_select = 50'000;
  int64_t palette_entry = 1'000;
  int64_t character = 60'000;
  int64_t turtle = 300'000;
  int64_t turtle_pixel = 1'000;
};

}  // namespace glimpt

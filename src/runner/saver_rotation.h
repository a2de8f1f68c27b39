// Saver mode's turns follow the clock. A screen saver starts its program
// again every few minutes, so the effects take their turns by the time, not
// from F1 at each start: turns of one period each, counted from a fixed
// origin, F1 to F10 over and over. A program started at any moment shows
// the effect whose turn it is, for what is left of that turn, and no state
// is kept between starts. Screen N of several runs N turns ahead.
#pragma once

#include <cstdint>

namespace glimpt {

struct CycleStart {
  int first_key = 1;         // F1 .. F10
  int64_t phase_ns = 0;      // how far into its turn the first effect starts
};

// For a time of time_ns since the origin (0 or later), turns of period_ns
// (above 0) and a screen's position (0 or later).
CycleStart SaverCycleStart(int64_t time_ns, int64_t period_ns, int screen_position);

}  // namespace glimpt

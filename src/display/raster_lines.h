// Points and lines on a page: functions of the page and their arguments
// alone, clipped to it. Each returns the number of pixels it wrote, which
// the caller charges as virtual time, and stops the program (VERIFY) when
// the page does not hold exactly width x height pixels.
#pragma once

#include <cstdint>

#include "display/page.h"

namespace glimpt {

// Sets one pixel when (x, y) lies on the page.
int64_t PlotPixel(Page& page, int64_t x, int64_t y, uint8_t attr);

// A solid line including both ends: one pixel per step along its longer
// axis, the other coordinate rounded to the nearest pixel, halves away from
// the end that is lower on the longer axis, so a line and its reverse are the
// same pixels. With every coordinate within +-2^62 (far beyond any point the
// display passes) the pixels drawn are exactly those of the unclipped line
// that lie on the page, solved for in 128-bit integers where 64 bits would
// overflow; the cost follows the visible part only. Beyond that any
// coordinates are still accepted: far ends are first moved along the line,
// in long double, to 2^61 off the page, which may shift the drawn pixels.
int64_t DrawLinePixels(Page& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t attr);

}  // namespace glimpt

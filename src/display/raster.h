// Raster primitives: functions of a page and their arguments alone, clipped
// to the page. Each returns the number of pixels it wrote, which the caller
// charges as virtual time; where two strokes of one call meet (an arc and its
// radius lines) a pixel counts once per stroke. Each stops the program
// (VERIFY) when the page does not hold exactly width x height pixels.
#pragma once

#include <cstdint>
#include <vector>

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

// The outline of an axis-aligned ellipse centred on (cx, cy) with horizontal
// radius rx and vertical radius ry (reals; a negative or NaN radius is taken
// as 0, one beyond 2^40 as 2^40). The outline is a closed 8-connected curve,
// so a 4-connected fill started inside stays inside. Radius 0 on both axes
// is a single pixel at the centre. Any centre is accepted.
int64_t DrawEllipsePixels(Page& page, int64_t cx, int64_t cy, double rx, double ry, uint8_t attr);

// An arc of that ellipse, counter-clockwise on the screen (y grows downwards)
// from angle |start| to angle |end| in radians (taken modulo 2 pi; a
// non-finite angle as 0), measured from the positive x axis. The pixels are
// those of the outline above whose angle, with the ellipse scaled to a
// circle, lies in the arc. A negative angle also draws a line from the
// centre to the arc's pixel at that end; for a centre beyond 2^42 these
// lines, like the ellipse, miss every page and are not drawn.
int64_t DrawEllipseArcPixels(Page& page, int64_t cx, int64_t cy, double rx, double ry, uint8_t attr,
                             double start, double end);

// Scratch memory that a flood fill reuses from call to call.
struct FillScratch {
  // Where fill and border differ: per pixel, 0x80 for a pixel of the fill
  // colour not yet painted, in the rows that hold any; per row, whether it
  // was looked at. All zero between fills.
  std::vector<uint8_t> marks;
  std::vector<uint8_t> row_state;
  std::vector<int> marked_rows;
  struct Span {
    int x1, x2, y, dy;
  };
  std::vector<Span> work;
  // The box the last fill painted (inclusive; left > right when it painted nothing).
  int left = 0, top = 0, right = -1, bottom = -1;
};

// Fills from (x, y) the 4-connected region of pixels that are not of the
// border attribute with the fill attribute. Nothing is painted when the start
// lies off the page or on a border pixel. Fill and border may be equal.
int64_t FloodFillPixels(Page& page, int64_t x, int64_t y, uint8_t fill, uint8_t border, FillScratch& scratch);

}  // namespace glimpt

// Ellipse outlines and their arcs on a page: functions of the page and their
// arguments alone, clipped to it. Each returns the number of pixels it wrote,
// which the caller charges as virtual time (where an arc and its radius lines
// meet, a pixel counts once per stroke), and stops the program (VERIFY) when
// the page does not hold exactly width x height pixels.
#pragma once

#include <cstdint>

#include "display/page.h"

namespace glimpt {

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
// circle, lies in the arc; an |end| one or more whole turns past |start|
// (to within their rounding) gives the whole outline. A negative angle also
// draws a line from the centre to the arc's pixel at that end (for an end
// ray on an axis, along the axis); for a centre beyond 2^42 these lines,
// like the ellipse, miss every page and are not drawn.
int64_t DrawEllipseArcPixels(Page& page, int64_t cx, int64_t cy, double rx, double ry, uint8_t attr,
                             double start, double end);

}  // namespace glimpt

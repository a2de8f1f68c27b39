// A rectangle of pixels (or of text cells), as the change tracking and the
// scaler pass them around.
#pragma once

#include <cstdint>
#include <vector>

namespace glimpt {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding both (an empty one adds nothing).
PixelRect UnionOf(PixelRect a, PixelRect b);
// The part of r inside a width x height area.
PixelRect ClipTo(PixelRect r, int width, int height);
// Joins rectangles into the box around them where that costs less than
// sending them apart, when each rectangle sent costs its area plus
// per_call_pixels: afterwards every pixel of the old ones lies in a new one.
// Each is tried against the boxes made just before it, so the rectangles
// should come in order (row by row, as changes are found).
void JoinWhereCheaper(std::vector<PixelRect>& rects, int64_t per_call_pixels);

}  // namespace glimpt

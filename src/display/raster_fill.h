// Flood fill on a page: a function of the page and its arguments alone. It
// returns the number of pixels it painted, which the caller charges as
// virtual time, and stops the program (VERIFY) when the page does not hold
// exactly width x height pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "display/page.h"

namespace glimpt {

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

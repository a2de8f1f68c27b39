// Where a graphics mode's picture goes on a terminal and how it is cut
// into the parts that are sent: the picture at 4:3, as large as fits and
// centred, in whole cells; scaled to the pixels its cells stand for; and
// the boxes of cells that a change of the picture covers.
#pragma once

#include <cstdint>
#include <vector>

#include "display/frame.h"
#include "display/pixel_rect.h"

namespace glimpt {

// A rectangle of cells.
struct CellBox {
  int column = 0, row = 0, columns = 0, rows = 0;
  bool empty() const { return columns <= 0 || rows <= 0; }
  bool operator==(const CellBox&) const = default;
};

struct PictureLayout {
  CellBox cells;          // on the terminal
  int cell_width = 8;     // the pixels of the scaled picture in one cell
  int cell_height = 8;
  // Sixel pictures go in bands of six pixel rows: a box may start only at
  // a row of cells that begins such a band (1: any row).
  int row_step = 1;
  int pixel_width() const { return cells.columns * cell_width; }
  int pixel_height() const { return cells.rows * cell_height; }
};

// The cells of a 4:3 picture on a terminal of columns x rows cells of
// cell_width x cell_height pixels (any units: only their ratio counts),
// as large as fits and centred.
CellBox PictureCells(int columns, int rows, int cell_width, int cell_height);

// The boxes of picture cells (from the picture's top left) that the
// changed rectangles of a frame of frame_width x frame_height pixels
// cover, each widened by a cell for the scaling's reach and its top moved
// to a row the layout allows; overlapping boxes merged, and one box
// around them all when they are many.
std::vector<CellBox> ChangedBoxes(const std::vector<PixelRect>& rects, int frame_width, int frame_height,
                                  const PictureLayout& layout);

// The pixels `area` of the frame's picture scaled to width x height (an
// axis that grows takes the nearest pixel, one that shrinks averages the
// pixels it covers), row by row, as 0xFFRRGGBB values.
void ScalePicture(const Frame& frame, int width, int height, PixelRect area, std::vector<uint32_t>& out);

}  // namespace glimpt

/*
 * Fits the picture of a graphics mode to a grid of cells and works out which parts of it have to
 * be made again. PictureCells gives the rectangle of cells the picture takes up, ChangedBoxes
 * turns changed frame rectangles into boxes counted from that rectangle's top left, and
 * ScalePicture produces the pixels of one area of the scaled picture. Nothing is kept between
 * calls, so boxes and pixels line up only while the caller stays with one layout and one scaled
 * size.
 */
#include "terminal/picture_layout.h"

#include <algorithm>

#include "runner/letterbox.h"

namespace glimpt {

namespace {

// More boxes than this cost more in their own overhead than one around them.
constexpr size_t kMostBoxes = 8;

// The comparisons include equality, so boxes that merely touch, even at a corner, count as
// overlapping: one over columns 0 and 1 merges with one that starts at column 2.
bool Overlap(const CellBox& a, const CellBox& b) {
  return a.column <= b.column + b.columns && b.column <= a.column + a.columns && a.row <= b.row + b.rows &&
         b.row <= a.row + a.rows;
}

CellBox Around(const CellBox& a, const CellBox& b) {
  const int column = std::min(a.column, b.column), row = std::min(a.row, b.row);
  return {column, row, std::max(a.column + a.columns, b.column + b.columns) - column,
          std::max(a.row + a.rows, b.row + b.rows) - row};
}

// For each output pixel of an axis of `count` pixels over `source` source
// pixels: the first source pixel and how many it averages.
struct AxisSpan {
  int first;
  int count;
};

AxisSpan SpanOf(int i, int count, int source) {
  if (count >= source) {
    // Growing: the source pixel under the output pixel's centre.
    return {static_cast<int>((2 * static_cast<int64_t>(i) + 1) * source / (2 * static_cast<int64_t>(count))), 1};
  }
  // A span ends where the next one begins, so no source pixel is skipped or averaged twice: with
  // 320 pixels onto 200, output 0 takes pixel 0 and output 1 takes pixels 1 and 2.
  const int first = static_cast<int>(static_cast<int64_t>(i) * source / count);
  const int end = static_cast<int>((static_cast<int64_t>(i) + 1) * source / count);
  return {first, std::max(1, end - first)};
}

}  // namespace

CellBox PictureCells(int columns, int rows, int cell_width, int cell_height) {
  if (columns <= 0 || rows <= 0 || cell_width <= 0 || cell_height <= 0) return {};
  const PictureRect r = LetterboxRect(columns * cell_width, rows * cell_height);
  // Rounded to the nearest whole cell, then held to at least one cell and at most what the
  // terminal has.
  const int used_columns = std::clamp((r.width + cell_width / 2) / cell_width, 1, columns);
  const int used_rows = std::clamp((r.height + cell_height / 2) / cell_height, 1, rows);
  return {(columns - used_columns) / 2, (rows - used_rows) / 2, used_columns, used_rows};
}

std::vector<CellBox> ChangedBoxes(const std::vector<PixelRect>& rects, int frame_width, int frame_height,
                                  const PictureLayout& layout) {
  const int columns = layout.cells.columns, rows = layout.cells.rows;
  std::vector<CellBox> boxes;
  if (frame_width <= 0 || frame_height <= 0 || columns <= 0 || rows <= 0) return boxes;
  const int step = std::max(1, layout.row_step);
  for (const PixelRect& r : rects) {
    if (r.empty()) continue;
    // Starts round down and ends round up before each moves out by a cell. A rectangle at x 100, 8
    // wide, in a 320-pixel frame on 80 columns gives 25 and 27, so c0 is 24 and the exclusive end
    // c1 is 28.
    int c0 = static_cast<int>(static_cast<int64_t>(r.x) * columns / frame_width) - 1;
    int c1 = static_cast<int>((static_cast<int64_t>(r.x + r.w) * columns + frame_width - 1) / frame_width) + 1;
    int r0 = static_cast<int>(static_cast<int64_t>(r.y) * rows / frame_height) - 1;
    int r1 = static_cast<int>((static_cast<int64_t>(r.y + r.h) * rows + frame_height - 1) / frame_height) + 1;
    c0 = std::max(c0, 0);
    // With a step of 3, row 7 becomes 6. Merging keeps to the step, since a union starts at the
    // smaller of two rows that are already multiples of it.
    r0 = std::max(r0, 0) / step * step;
    c1 = std::min(c1, columns);
    r1 = std::min(r1, rows);
    if (c1 <= c0 || r1 <= r0) continue;
    CellBox box{c0, r0, c1 - c0, r1 - r0};
    // Merged with every box it overlaps, until none does.
    for (bool merged = true; merged;) {
      // A union can reach boxes already passed over, so the search starts again after each merge.
      // The boxes kept in the list therefore never touch one another.
      merged = false;
      for (size_t i = 0; i < boxes.size(); ++i) {
        if (Overlap(boxes[i], box)) {
          box = Around(boxes[i], box);
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
          merged = true;
          break;
        }
      }
    }
    boxes.push_back(box);
  }
  if (boxes.size() > kMostBoxes) {
    CellBox all = boxes.front();
    for (const CellBox& b : boxes) all = Around(all, b);
    boxes.assign(1, all);
  }
  return boxes;
}

void ScalePicture(const Frame& frame, int width, int height, PixelRect area, std::vector<uint32_t>& out) {
  const int x0 = area.x, y0 = area.y, box_width = area.w, box_height = area.h;
  out.resize(static_cast<size_t>(box_width) * box_height);
  std::vector<AxisSpan> xs(static_cast<size_t>(box_width));
  // Positions count from the scaled picture's origin, not the area's, so a box gets the same
  // pixels as a redraw of the whole picture and shows no seam.
  for (int x = 0; x < box_width; ++x) xs[x] = SpanOf(x0 + x, width, frame.width);
  for (int y = 0; y < box_height; ++y) {
    const AxisSpan ys = SpanOf(y0 + y, height, frame.height);
    uint32_t* row = out.data() + static_cast<size_t>(y) * box_width;
    // The width test holds for the whole row: when the width does not shrink, every span in xs is
    // one pixel.
    if (ys.count == 1 && frame.width <= width) {
      // Nearest pixels only (the common case: a picture that grows).
      const uint32_t* source = frame.pixels.data() + static_cast<size_t>(ys.first) * frame.width;
      for (int x = 0; x < box_width; ++x) row[x] = 0xFF000000u | source[xs[x].first];
      continue;
    }
    for (int x = 0; x < box_width; ++x) {
      uint32_t r = 0, g = 0, b = 0;
      for (int sy = ys.first; sy < ys.first + ys.count; ++sy) {
        const uint32_t* source = frame.pixels.data() + static_cast<size_t>(sy) * frame.width + xs[x].first;
        for (int sx = 0; sx < xs[x].count; ++sx) {
          r += (source[sx] >> 16) & 0xFF;
          g += (source[sx] >> 8) & 0xFF;
          b += source[sx] & 0xFF;
        }
      }
      // Half of n is added so that the division rounds to nearest: 10 and 13 average to (23 + 1) /
      // 2 = 12.
      const uint32_t n = static_cast<uint32_t>(ys.count * xs[x].count);
      row[x] = 0xFF000000u | ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
    }
  }
}

}  // namespace glimpt

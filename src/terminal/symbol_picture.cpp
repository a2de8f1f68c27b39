/*
 * Turns the changed boxes of a frame into terminal cells, doing the costly symbol search only
 * where pixels differ from the copy kept in scaled_. Update scales each box, compares it cell by
 * cell with that copy and refreshes it, writes cells of one colour straight into the grid and
 * queues the rest. The queued cells are then read back from scaled_, packed into strips and handed
 * to the callback. Reset has to come first, because it sizes the buffers that Update indexes by
 * the layout.
 */
#include "terminal/symbol_picture.h"

#include <algorithm>

namespace glimpt {

namespace {

constexpr int kCell = SymbolPicture::kCellPixels;

// The strips chafa is given are a power of two cells long, up to a most
// (padded with blank cells), so that few sizes of canvas are ever needed.
constexpr int kLongestStrip = 512;

int StripLength(int count) {
  int n = 1;
  while (n < count && n < kLongestStrip) n *= 2;
  return n;
}

}  // namespace

void SymbolPicture::Reset(const PictureLayout& layout) {
  layout_ = layout;
  scaled_.assign(static_cast<size_t>(layout.pixel_width()) * layout.pixel_height(), 0);
  // Clearing the flags forces each cell to be made once, whatever the pixel comparison says.
  made_.assign(static_cast<size_t>(layout.cells.columns) * layout.cells.rows, 0);
}

int SymbolPicture::Update(const Frame& frame, const std::vector<CellBox>& boxes, CellGrid& grid) {
  const int width = layout_.pixel_width(), height = layout_.pixel_height();
  const int columns = layout_.cells.columns;
  strip_.clear();
  strip_cells_.clear();
  int made = 0;
  for (const CellBox& box : boxes) {
    const int box_width = box.columns * kCell;
    ScalePicture(frame, width, height, {box.column * kCell, box.row * kCell, box_width, box.rows * kCell},
                 box_pixels_);
    for (int r = 0; r < box.rows; ++r) {
      for (int c = 0; c < box.columns; ++c) {
        const int cell = (box.row + r) * columns + box.column + c;
        // The cell's rows, in the box and in the picture kept.
        bool differs = !made_[cell];
        bool flat = true;
        const uint32_t first = box_pixels_[static_cast<size_t>(r * kCell) * box_width + c * kCell];
        for (int y = 0; y < kCell; ++y) {
          const uint32_t* in = box_pixels_.data() + static_cast<size_t>(r * kCell + y) * box_width + c * kCell;
          uint32_t* kept = scaled_.data() + static_cast<size_t>((box.row + r) * kCell + y) * width +
                           (box.column + c) * kCell;
          for (int x = 0; x < kCell; ++x) {
            differs = differs || kept[x] != in[x];
            flat = flat && in[x] == first;
          }
          // Copied even when nothing differs, and before the strips are built, as those read from
          // scaled_. A cell covered by two boxes matches on its second visit, so it is neither
          // counted nor queued twice.
          std::copy_n(in, kCell, kept);
        }
        if (!differs) continue;
        made_[cell] = 1;
        ++made;
        if (flat) {
          TerminalCell& out = grid.At(layout_.cells.row + box.row + r, layout_.cells.column + box.column + c);
          // Both colours are the same, with the alpha byte masked off.
          out = TerminalCell{U' ', first & 0xFFFFFF, first & 0xFFFFFF, false, false};
          continue;
        }
        strip_cells_.push_back(cell);
      }
    }
  }
  // The cells that need chafa, side by side in strips of 8 rows.
  for (size_t first = 0; first < strip_cells_.size(); first += kLongestStrip) {
    // For 700 queued cells the first strip takes 512 and the second the remaining 188, padded to a
    // length of 256.
    const int count = static_cast<int>(std::min<size_t>(kLongestStrip, strip_cells_.size() - first));
    const int length = StripLength(count);
    const int strip_width = length * kCell;
    strip_.assign(static_cast<size_t>(strip_width) * kCell, 0xFF000000u);
    for (int i = 0; i < count; ++i) {
      const int cell = strip_cells_[first + i];
      const int row = cell / columns, column = cell % columns;
      for (int y = 0; y < kCell; ++y) {
        std::copy_n(scaled_.data() + static_cast<size_t>(row * kCell + y) * width + column * kCell, kCell,
                    strip_.data() + static_cast<size_t>(y) * strip_width + i * kCell);
      }
    }
    // The callback is given the padded length, but only the first count results are read; the
    // blanks after them are ignored.
    strip_symbols_(strip_, length, strip_result_);
    for (int i = 0; i < count; ++i) {
      const int cell = strip_cells_[first + i];
      // The cell index counts within the picture, so the layout's offset is added to reach its
      // place on the terminal.
      grid.At(layout_.cells.row + cell / columns, layout_.cells.column + cell % columns) =
          strip_result_[static_cast<size_t>(i)];
    }
  }
  return made;
}

}  // namespace glimpt

// A graphics mode's picture as Unicode symbols, kept up to date cell by
// cell: the picture scaled to 8 x 8 pixels a cell is kept, and of the part
// that changed only the cells whose pixels really differ are made again;
// a cell of one colour is a blank in it, the others go to chafa together,
// packed side by side in one strip.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "display/frame.h"
#include "terminal/cell_grid.h"
#include "terminal/picture_layout.h"

namespace glimpt {

// The symbols of a strip of cells (see ChafaPictures::StripSymbols).
using StripSymbolsFunction = std::function<void(const std::vector<uint32_t>& pixels, int count,
                                                std::vector<TerminalCell>& cells)>;

class SymbolPicture {
 public:
  static constexpr int kCellPixels = 8;

  explicit SymbolPicture(StripSymbolsFunction strip_symbols) : strip_symbols_(std::move(strip_symbols)) {}

  // Starts a picture of the layout (whose cells are 8 x 8 pixels): every
  // cell is made on the next Update.
  void Reset(const PictureLayout& layout);
  // Makes the cells of the boxes (in picture cells) anew from frame where
  // their pixels changed, into grid at the layout's place. Returns the
  // number of cells made.
  int Update(const Frame& frame, const std::vector<CellBox>& boxes, CellGrid& grid);

 private:
  StripSymbolsFunction strip_symbols_;
  PictureLayout layout_;
  std::vector<uint32_t> scaled_;  // the picture as last made, 8 x 8 pixels a cell
  std::vector<uint8_t> made_;     // whether each cell has been made since Reset
  std::vector<uint32_t> box_pixels_;
  std::vector<uint32_t> strip_;
  std::vector<int> strip_cells_;  // the cells (row * columns + column) in the strip
  std::vector<TerminalCell> strip_result_;
};

}  // namespace glimpt

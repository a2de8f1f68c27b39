// Pictures through libchafa: the cells of Unicode symbols for a part of
// the picture, or the bytes of a sixel or kitty image of it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "terminal/cell_grid.h"
#include "terminal/graphics_choice.h"

struct ChafaCanvas;
struct ChafaTermInfo;
struct ChafaSymbolMap;

namespace glimpt {

// What chafa's terminal database makes of the environment: whether the
// terminal takes kitty's or sixel pictures.
void LookUpTerminalDatabase(char** environment, bool& kitty, bool& sixel);

class ChafaPictures {
 public:
  // sextants: whether the terminal's font is expected to have them (the
  // Linux console's has the half blocks only).
  ChafaPictures(GraphicsKind kind, bool sextants);
  ~ChafaPictures();
  ChafaPictures(const ChafaPictures&) = delete;
  ChafaPictures& operator=(const ChafaPictures&) = delete;

  GraphicsKind kind() const { return kind_; }
  // The symbols for a strip of `count` cells side by side (count x 8 by 8
  // pixels, 0xFFRRGGBB), two colours a cell, one cell each in cells.
  void StripSymbols(const std::vector<uint32_t>& pixels, int count, std::vector<TerminalCell>& cells);
  // The bytes of a sixel or kitty image of pixels (width x height), to be
  // shown at the cursor over columns x rows cells. A sixel image's height
  // must be a multiple of six.
  void AppendImage(const std::vector<uint32_t>& pixels, int width, int height, int columns, int rows,
                   std::string& out);

 private:
  ChafaCanvas* CanvasFor(int columns, int rows, int cell_width, int cell_height);

  GraphicsKind kind_;
  ChafaTermInfo* term_info_ = nullptr;
  ChafaSymbolMap* symbols_ = nullptr;
  std::map<std::array<int, 4>, ChafaCanvas*> canvases_;
};

}  // namespace glimpt

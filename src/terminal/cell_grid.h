// The terminal's screen as cells: a character and its colours each, the
// picture to show and the one shown, for the writer to compare.
#pragma once

#include <cstdint>
#include <vector>

namespace glimpt {

struct TerminalCell {
  char32_t character = U' ';
  uint32_t foreground = 0xAAAAAA;  // 0xRRGGBB
  uint32_t background = 0x000000;
  bool underline = false;
  // In the terminal's own colours (around the picture): the colours above
  // do not count.
  bool plain = true;
  bool operator==(const TerminalCell&) const = default;
};

struct CellGrid {
  int columns = 0;
  int rows = 0;
  std::vector<TerminalCell> cells;

  // Every cell plain and blank, at the given size.
  void Reset(int new_columns, int new_rows) {
    columns = new_columns;
    rows = new_rows;
    cells.assign(static_cast<size_t>(columns) * rows, TerminalCell{});
  }
  TerminalCell& At(int row, int column) { return cells[static_cast<size_t>(row) * columns + column]; }
  const TerminalCell& At(int row, int column) const { return cells[static_cast<size_t>(row) * columns + column]; }
};

}  // namespace glimpt

/*
 * Turns the display's text screen, or a notice in its place, into cells of a CellGrid held by the
 * caller. Both composers first reset the whole grid, so nothing of an earlier picture stays, then
 * centre what they draw and cut what does not fit at the right and bottom. TooSmallNotice only
 * builds the words, which ComposeNotice then wraps and places.
 */
#include "terminal/text_screen.h"

#include <algorithm>
#include <array>
#include <vector>

#include "display/cp437.h"
#include "display/frame.h"

namespace glimpt {

void ComposeTextScreen(const Display& display, CellGrid& grid) {
  const std::array<uint32_t, 256> colours = XrgbColours(display.colours());
  const int columns = display.text_columns(), rows = display.text_rows();
  // A grid of 100 x 30 around a text screen of 80 x 25 gives left 10 and top 2; the odd row goes
  // below. A smaller grid gives 0, never a negative offset.
  const int left = std::max(0, (grid.columns - columns) / 2), top = std::max(0, (grid.rows - rows) / 2);
  std::fill(grid.cells.begin(), grid.cells.end(), TerminalCell{});
  // The display counts the cursor from 1, the loops from 0.
  const int cursor_row = display.cursor_row() - 1, cursor_column = display.cursor_column() - 1;
  for (int row = 0; row < rows && top + row < grid.rows; ++row) {
    for (int column = 0; column < columns && left + column < grid.columns; ++column) {
      const TextCell& cell = display.Cell(row, column);
      TerminalCell& out = grid.At(top + row, left + column);
      out.character = UnicodeOfCp437(cell.code);
      // The mask keeps the index within the first 16 colours.
      out.foreground = colours[cell.foreground & 15];
      out.background = colours[cell.background & 15];
      out.underline = display.text_cursor_visible() && row == cursor_row && column == cursor_column;
      out.plain = false;
    }
  }
}

std::string TooSmallNotice(int columns, int rows) {
  return "Glimpt 10 needs a terminal of at least " + std::to_string(kLeastColumns) + " x " +
         std::to_string(kLeastRows) + " characters; this one has " + std::to_string(columns) + " x " +
         std::to_string(rows) + ". Make it larger to go on.";
}

void ComposeNotice(const std::string& notice, CellGrid& grid) {
  std::fill(grid.cells.begin(), grid.cells.end(), TerminalCell{});
  // The wrapping below casts the width to size_t, where a negative one would become huge.
  if (grid.columns <= 0 || grid.rows <= 0) return;
  // Words wrapped to the width (a word longer than a line is cut).
  std::vector<std::string> lines(1);
  size_t start = 0;
  while (start < notice.size()) {
    size_t end = notice.find(' ', start);
    if (end == std::string::npos) end = notice.size();
    const std::string word = notice.substr(start, end - start);
    std::string& line = lines.back();
    // The 1 is the space between words: at 20 columns "Glimpt 10 needs a" (17) and "terminal" (8)
    // would take 26, so "terminal" starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(grid.columns)) {
      lines.push_back(word);
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
    // After the last word this is one past the size, which ends the loop.
    start = end + 1;
  }
  const int top = std::max(0, (grid.rows - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < grid.rows; ++i) {
    const std::string& line = lines[i];
    const int width = std::min(static_cast<int>(line.size()), grid.columns);
    const int left = (grid.columns - width) / 2;
    // The cast keeps a byte above 127 from turning negative. Each byte fills one cell, so a notice
    // in multi-byte UTF-8 would come out wrong.
    for (int c = 0; c < width; ++c) grid.At(top + static_cast<int>(i), left + c).character = static_cast<unsigned char>(line[c]);
  }
}

}  // namespace glimpt

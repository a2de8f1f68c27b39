// What the terminal shows of the display's text mode: its cells centred on
// the terminal, each character as its Unicode equivalent in its colours
// (blinking ones steady in their colour, as the window shows them), and
// the text cursor, while the program shows it, as an underline of its
// cell. And the notice shown instead while the terminal is too small.
#pragma once

#include <string>

#include "display/display.h"
#include "terminal/cell_grid.h"

namespace glimpt {

// The smallest terminal that shows the screen whole.
inline constexpr int kLeastColumns = 80;
inline constexpr int kLeastRows = 25;

// Lays the display's text screen out on grid (at the grid's size, which is
// at least the text screen's), plain around it.
void ComposeTextScreen(const Display& display, CellGrid& grid);

// The notice for a terminal too small for the screen, centred and wrapped
// to the grid's width.
std::string TooSmallNotice(int columns, int rows);
void ComposeNotice(const std::string& notice, CellGrid& grid);

}  // namespace glimpt

// The virtual EGA/VGA display: modes, pages, palette, text cells and the
// drawing services, with the exact state rules of the period hardware and
// its graphics library. It knows nothing of time or keys: the Machine wraps
// each call with event servicing, cost and trace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/modes.h"
#include "display/page.h"
#include "display/palette.h"
#include "display/pixel_rect.h"
#include "display/raster_fill.h"

namespace glimpt {

// A point handed to a service: absolute, or relative to the last point
// referenced. Coordinates may be reals; they go to the nearest pixel.
struct Point {
  double x = 0;
  double y = 0;
  bool relative = false;
};
// An absolute point.
inline Point At(double x, double y) { return {x, y, false}; }
// A point relative to the last point referenced.
inline Point Step(double dx, double dy) { return {dx, dy, true}; }

// How a turtle command refers to a numeric variable: "=value;", as in
// "TA" + TurtleReference(angle) + "NU19". The turtle takes the value, rounded.
std::string TurtleReference(double value);

// A point resolved to whole pixels.
struct PixelPoint {
  int64_t x = 0;
  int64_t y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// One cell of the text screen.
struct TextCell {
  uint8_t code = ' ';
  uint8_t foreground = 7;  // 0 to 31 (16 and up blink)
  uint8_t background = 0;  // 0 to 15
  bool operator==(const TextCell&) const = default;
};

// What changed on the shown picture: a rectangle of the shown page's pixels
// (in text mode, of its cells: column and row from 0), or all of it.
struct PictureChange {
  PixelRect area;
  bool whole = false;
  bool empty() const { return !whole && area.empty(); }
};

// Real to nearest integer, halves to the even neighbour; NaN and values beyond
// the range of pixels are pinned so that nothing downstream overflows.
int64_t NearestPixel(double v);

class Display {
 public:
  Display();

  // --- Modes and pages ---
  // Switches to mode (clearing it, default palette and colours) unless current.
  void SetMode(DisplayMode mode);
  // Text mode of that size (80 or 40 columns by 25 rows); nothing if already so.
  void SetTextSize(int columns, int rows);
  // Enters mode as SetMode does if not current, then selects the pages.
  void SetPages(DisplayMode mode, int drawing_page, int shown_page);
  // Blanks the screen (the drawing page in graphics modes).
  void ClearScreen();

  // --- Colours ---
  // Foreground and, where the mode has one, background.
  void SetColor(int foreground, std::optional<int> background);
  // The current mode's default palette.
  void ResetPalette();
  // Entry i to attribute i for every attribute of the mode; -1 entries skipped.
  void SetPaletteAll(std::span<const int32_t> values);

  // --- Drawing (each returns the pixels it wrote, for the cost) ---
  // Resolves p against base (the last point referenced unless given).
  PixelPoint Resolve(Point p) const { return Resolve(p, last_point_); }
  PixelPoint Resolve(Point p, PixelPoint base) const;
  // The attribute a drawing operation uses for attr (-1: the foreground).
  uint8_t MapAttribute(int attr) const;

  int64_t PlotPoint(PixelPoint p, int attr);
  int64_t DrawLine(PixelPoint a, PixelPoint b, int attr);
  int64_t DrawCircle(PixelPoint centre, double radius, int attr, std::optional<double> start,
                     std::optional<double> end, std::optional<double> aspect);
  int64_t FloodFill(PixelPoint p, int fill, int border);
  // Turtle commands; returns the pixels drawn.
  int64_t DrawTurtle(std::string_view commands);

  // --- Text ---
  void Locate(int row, int column);
  // Rows top to bottom become the text window: an end of line on its bottom
  // row scrolls only the window. A mode change or a clear resets it.
  void SetTextWindow(int top, int bottom);
  // Writes cp437 text at the cursor; with end_of_line the cursor goes to the
  // start of the next row, scrolling from the bottom row.
  void PrintText(std::string_view cp437, bool end_of_line);
  // Moves the cursor back one cell (to the end of the row above from the
  // first column) and blanks that cell: the echo of a typed Backspace.
  void Backspace();
  // Shows or hides the blinking text cursor (an underline at the text cursor,
  // in text mode only); the caller keeps the blink phase.
  void SetTextCursorVisible(bool visible);

  // --- State, for the hosts, the dumps and the tests ---
  DisplayMode mode() const { return mode_; }
  const ModeInfo& info() const { return InfoOf(mode_); }
  int text_columns() const { return text_columns_; }
  int text_rows() const { return text_rows_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  bool text_cursor_visible() const { return text_cursor_visible_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  uint8_t drawing_colour() const { return drawing_colour_; }
  PixelPoint last_point() const { return last_point_; }
  std::optional<int> turtle_angle() const { return turtle_angle_; }
  int drawing_page_index() const { return drawing_page_; }
  int shown_page_index() const { return shown_page_; }
  const Page& page(int index) const { return pages_[index]; }
  const Page& shown_page() const { return pages_[shown_page_]; }
  const Page& drawing_page() const { return pages_[drawing_page_]; }
  const ColourTable& colours() const { return colours_; }
  // The characters written on the screen, by row and column from 0 (in
  // graphics modes the last character printed in each cell).
  const TextCell& Cell(int row0, int column0) const { return cells_[row0 * text_columns_ + column0]; }
  // Counts every change to what the screen shows, so a host can skip
  // presenting a picture that has not changed.
  uint64_t generation() const { return generation_; }
  // What changed on the shown picture since ForgetChanges(): the drawing
  // services add the box they touched on the shown page; mode changes, page
  // flips, clears and colour changes mark all of it.
  const PictureChange& changes() const { return changes_; }
  // Called once a host has taken the changes (at each frame boundary).
  void ForgetChanges() { changes_ = {}; }

 private:
  void EnterMode(DisplayMode mode, int text_columns);
  void RequireGraphics() const;
  void HomeGraphicsCursor();
  void ClearCells();
  void NewLine();
  void ScrollUp();
  // Writes a character at the cursor; true when that changed the screen.
  bool PutCharacter(uint8_t code);
  int64_t TurtleMove(int64_t dx, int64_t dy, bool draw, bool keep_pen);
  Page& draw_page() { return pages_[drawing_page_]; }
  void Touch() {
    ++generation_;
    if (text_cursor_visible_) CursorCellChanged();
  }
  // The text cursor's cell, where it was drawn and where it is, changed.
  void CursorCellChanged();
  // The drawing page's pixels x0..x1, y0..y1 (inclusive, any values) changed.
  void PixelsChanged(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  // Text cells rows row0..row1, columns col0..col1 (from 0, inclusive) changed.
  void CellsChanged(int row0, int col0, int row1, int col1);
  void AllChanged() { changes_.whole = true; }

  DisplayMode mode_ = DisplayMode::Text80x25;
  int text_columns_ = 80;
  int text_rows_ = 25;
  int window_top_ = 1;
  int window_bottom_ = 25;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool text_cursor_visible_ = false;
  int cursor_cell_row_ = 0, cursor_cell_column_ = 0;  // where the cursor was last drawn (from 0)
  int foreground_ = 7;
  int background_ = 0;
  uint8_t drawing_colour_ = 7;
  PixelPoint last_point_{};
  std::optional<int> turtle_angle_;
  // The turtle pen in 1/256 pixel while a command string runs.
  int64_t pen_x_ = 0, pen_y_ = 0;
  std::array<uint8_t, 16> ega_palette_{};
  ColourTable colours_{};
  std::array<Page, 2> pages_;
  int drawing_page_ = 0;
  int shown_page_ = 0;
  std::vector<TextCell> cells_;
  FillScratch fill_scratch_;
  uint64_t generation_ = 0;
  PictureChange changes_;
};

}  // namespace glimpt

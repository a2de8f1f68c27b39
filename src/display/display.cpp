/*
 * Holds the state of a text or graphics screen and turns drawing, printing and palette calls into
 * changes to it. Drawing calls resolve the attribute, move the last point and hand the pixel work
 * to raster functions on the drawing page. Printed text goes through PutCharacter, which stores a
 * cell and, in graphics modes, paints its glyph as well. Two records tell a host what to present:
 * generation_, which Touch increments, and changes_, a growing rectangle that PixelsChanged and
 * CellsChanged extend and AllChanged overrides. Mode entry resets these parts together, in an
 * order that the helpers depend on.
 */
#include "display/display.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "display/failure.h"
#include "display/font.h"
#include "display/raster_ellipses.h"
#include "display/raster_fill.h"
#include "display/raster_lines.h"
#include "display/verify.h"

namespace glimpt {

namespace {

// Being noreturn, it can end a branch that has no value to give, such as the default case of the
// turtle's switch.
[[noreturn]] void Refuse() { throw Failure(kIllegalFunctionCall); }

// Takes the first font at least as tall as the cell, up to 16 rows: a height of 10 takes the
// 14-row font, of which PutCharacter then draws the first 10 rows.
const Font& FontForCellHeight(int cell_height) {
  if (cell_height <= 8) return Font8x8();
  if (cell_height <= 14) return Font8x14();
  return Font8x16();
}

// Angles may go round once in either direction, with a little room for the
// rounding of 2 pi in single precision.
constexpr double kMaxCircleAngle = 2 * std::numbers::pi + 1e-5;

}  // namespace

int64_t NearestPixel(double v) {
  constexpr double kLimit = 1e15;  // far beyond any page, well inside int64
  // Must come before the clamp: NaN compares false with both limits, so it would pass through, and
  // converting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -kLimit, kLimit);
  // Below 2^51 in magnitude, adding 1.5 * 2^52 leaves no fraction bits, so
  // the sum is rounded to a whole number by the floating-point unit's own
  // rule, halves to even; taking it away again is exact. (Strict IEEE double
  // arithmetic, as on x86-64 with SSE and in WebAssembly: no fast-math.)
  constexpr double kRounder = 6755399441055744.0;
  // At this magnitude neighbouring doubles are 1 apart. 2.5 falls midway between ...746 and ...747
  // and goes to the even ...746, giving 2; 3.5 goes to ...748, giving 4.
  return static_cast<int64_t>((v + kRounder) - kRounder);
}

// Nine significant digits are enough to bring back a single-precision value exactly. An infinity
// or NaN prints as a word, which ReferencedValue refuses.
std::string TurtleReference(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "=%.9g;", value);
  return text;
}

// Calls EnterMode directly because mode_ already starts as this mode: SetMode would return at once
// and leave the pages and cells empty.
Display::Display() { EnterMode(DisplayMode::Text80x25, 80); }

// The order matters: mode_ is set first because info() reads it, and the text size and colours
// come before ClearCells, which sizes and fills the grid from them. The text_columns argument
// counts in text modes only.
void Display::EnterMode(DisplayMode mode, int text_columns) {
  mode_ = mode;
  const ModeInfo& mi = InfoOf(mode);
  pages_[0] = Page(mi.width, mi.height);
  // A mode with one page leaves the second empty. SetPages checks its indexes against page_count,
  // so the empty page cannot be selected.
  pages_[1] = mi.page_count > 1 ? Page(mi.width, mi.height) : Page();
  drawing_page_ = 0;
  shown_page_ = 0;
  if (IsGraphics(mode)) {
    text_columns_ = mi.text_columns;
    text_rows_ = mi.text_rows;
    foreground_ = 15;
  } else {
    text_columns_ = text_columns;
    text_rows_ = 25;
    foreground_ = 7;
  }
  background_ = 0;
  drawing_colour_ = static_cast<uint8_t>(foreground_);
  ega_palette_ = DefaultEgaPalette();
  colours_ = DefaultColours(mode);
  turtle_angle_.reset();
  HomeGraphicsCursor();
  ClearCells();
  AllChanged();
  Touch();
}

// The corners may come in either order and lie off the page. Drawing on a hidden page records
// nothing here, because SetPages marks the whole picture when that page is later shown.
void Display::PixelsChanged(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (drawing_page_ != shown_page_) return;
  const Page& page = pages_[shown_page_];
  // The limits lie one pixel outside the page on both sides, so a box wholly off the page stays
  // off it and clips to nothing, while the 64-bit values fit an int. For x from -50 to 10, left is
  // -1 and right 10; clipping leaves 0 to 10.
  const auto clamp = [](int64_t v, int limit) { return static_cast<int>(std::clamp<int64_t>(v, -1, limit)); };
  const int left = clamp(std::min(x0, x1), page.width), right = clamp(std::max(x0, x1), page.width);
  const int top = clamp(std::min(y0, y1), page.height), bottom = clamp(std::max(y0, y1), page.height);
  changes_.area = UnionOf(changes_.area, ClipTo({left, top, right - left + 1, bottom - top + 1}, page.width, page.height));
}

void Display::CellsChanged(int row0, int col0, int row1, int col1) {
  if (IsGraphics(mode_)) return;  // graphics modes show their cells' pixels only
  // Columns serve as x and rows as y, so in text mode the area is in cells, not pixels. A cursor
  // waiting past the last column gives a column outside the grid, which the clip drops.
  changes_.area = UnionOf(changes_.area, ClipTo({col0, row0, col1 - col0 + 1, row1 - row0 + 1}, text_columns_, text_rows_));
}

void Display::HomeGraphicsCursor() { last_point_ = {info().width / 2, info().height / 2}; }

// Also drops the text window and homes the cursor. It marks no change itself, so callers follow it
// with Touch and mark the picture where that is needed.
void Display::ClearCells() {
  window_top_ = 1;
  window_bottom_ = text_rows_;
  cells_.assign(static_cast<size_t>(text_columns_) * text_rows_,
                TextCell{' ', static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)});
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void Display::RequireGraphics() const {
  if (!IsGraphics(mode_)) Refuse();
}

void Display::SetMode(DisplayMode mode) {
  // Asking for the current mode keeps its picture, palette and cursor; a real switch resets them.
  if (mode == mode_) return;
  // Text mode keeps the width of a 320-pixel mode before it.
  const bool narrow = mode_ == DisplayMode::Ega320x200x16 || mode_ == DisplayMode::Vga320x200x256;
  EnterMode(mode, narrow ? 40 : 80);
}

void Display::SetTextSize(int columns, int rows) {
  if (IsGraphics(mode_)) {
    // A graphics mode has a fixed text size: asking for that size is accepted as a no-op, another
    // is refused.
    if (columns == text_columns_ && rows == text_rows_) return;
    Refuse();
  }
  if ((columns != 80 && columns != 40) || rows != 25) Refuse();
  if (columns == text_columns_) return;
  text_columns_ = columns;
  // Needs the new text_columns_, since the grid is sized from it. Unlike a mode change, this keeps
  // the colours and the last point.
  ClearCells();
  AllChanged();
  Touch();
}

void Display::SetPages(DisplayMode mode, int drawing_page, int shown_page) {
  // The count belongs to the requested mode, not the current one, and is checked before SetMode so
  // that a refusal leaves the present mode and picture alone.
  const int count = InfoOf(mode).page_count;
  if (!IsGraphics(mode) || drawing_page < 0 || shown_page < 0 || drawing_page >= count || shown_page >= count) {
    Refuse();
  }
  SetMode(mode);
  drawing_page_ = drawing_page;
  // Compared after SetMode, which puts both pages back to 0 when it switches. Choosing another
  // drawing page alone alters nothing visible.
  if (shown_page_ != shown_page) {
    shown_page_ = shown_page;
    AllChanged();
    Touch();
  }
}

void Display::ClearScreen() {
  if (IsGraphics(mode_)) {
    // Clears to attribute 0, not to background_: in the EGA modes the background is the display
    // colour of that attribute.
    draw_page().Fill(0);
    drawing_colour_ = static_cast<uint8_t>(foreground_);
    turtle_angle_.reset();
    HomeGraphicsCursor();
    // Clearing a hidden page leaves the shown pixels as they were. The cells are shared by both
    // pages, so they are cleared in either case.
    if (drawing_page_ == shown_page_) AllChanged();
  } else {
    AllChanged();
  }
  ClearCells();
  Touch();
}

void Display::SetColor(int foreground, std::optional<int> background) {
  const ModeInfo& mi = info();
  if (!IsGraphics(mode_)) {
    if (foreground < 0 || foreground > 31) Refuse();
    if (background && (*background < 0 || *background > 15)) Refuse();
  } else {
    if (foreground < 0 || foreground >= mi.attribute_count) Refuse();
    if (background) {
      // The VGA modes have no background colour; the EGA modes take the
      // display colour of attribute 0.
      if (mi.vga || *background < 0 || *background > 63) Refuse();
    }
  }
  // Both arguments have passed their checks by now, so a refused background leaves the foreground
  // as it was too.
  foreground_ = foreground;
  if (background) {
    background_ = *background;
    // In graphics the background is a palette entry, so pixels already drawn with attribute 0
    // change colour at once. In text mode it is stored in cells written later, and nothing on the
    // screen changes yet.
    if (IsGraphics(mode_)) {
      ega_palette_[0] = static_cast<uint8_t>(*background);
      colours_[0] = DacOfEgaColour(*background);
      AllChanged();
      Touch();
    }
  }
}

void Display::ResetPalette() {
  ega_palette_ = DefaultEgaPalette();
  const ColourTable defaults = DefaultColours(mode_);
  // The picture is marked only if a colour differs, though Touch still counts the call.
  if (defaults != colours_) AllChanged();
  colours_ = defaults;
  Touch();
}

void Display::SetPaletteAll(std::span<const int32_t> values) {
  const ModeInfo& mi = info();
  const size_t count = static_cast<size_t>(mi.attribute_count);
  // A longer table is accepted and its extra entries are ignored; a shorter one is refused.
  if (values.size() < count) Refuse();
  // Check the whole table first so that a refused table changes nothing.
  for (size_t i = 0; i < count; ++i) {
    const int32_t v = values[i];
    if (v == -1) continue;
    if (mi.vga ? !IsVgaPaletteValue(v) : (v < 0 || v > 63)) Refuse();
  }
  // Kept for comparison, so that setting the colours already in use does not mark the picture.
  const ColourTable before = colours_;
  for (size_t i = 0; i < count; ++i) {
    const int32_t v = values[i];
    if (v == -1) continue;
    if (mi.vga) {
      colours_[i] = DacOfVgaValue(v);
    } else {
      ega_palette_[i] = static_cast<uint8_t>(v);
      colours_[i] = DacOfEgaColour(v);
    }
  }
  if (before != colours_) AllChanged();
  Touch();
}

PixelPoint Display::Resolve(Point p, PixelPoint base) const {
  if (!p.relative) return {NearestPixel(p.x), NearestPixel(p.y)};
  // The sum is rounded once, not the step alone: from base 11 a step of 0.5 gives 11.5, which goes
  // to 12, while rounding the step first would give 11.
  return {NearestPixel(static_cast<double>(base.x) + p.x), NearestPixel(static_cast<double>(base.y) + p.y)};
}

// Takes the low eight bits, then caps at 15 in 16-colour modes: 300 becomes 44, which gives 15
// there and stays 44 with 256 colours.
uint8_t Display::MapAttribute(int attr) const {
  if (attr == -1) attr = foreground_;
  auto a = static_cast<uint8_t>(attr & 0xFF);
  if (info().attribute_count == 16 && a > 15) a = 15;
  return a;
}

int64_t Display::PlotPoint(PixelPoint p, int attr) {
  RequireGraphics();
  drawing_colour_ = MapAttribute(attr);
  last_point_ = p;
  Touch();
  PixelsChanged(p.x, p.y, p.x, p.y);
  return PlotPixel(draw_page(), p.x, p.y, drawing_colour_);
}

int64_t Display::DrawLine(PixelPoint a, PixelPoint b, int attr) {
  RequireGraphics();
  drawing_colour_ = MapAttribute(attr);
  // The end becomes the last point even when it lies off the page, so a following relative point
  // or turtle string starts from it.
  last_point_ = b;
  Touch();
  PixelsChanged(a.x, a.y, b.x, b.y);
  return DrawLinePixels(draw_page(), a.x, a.y, b.x, b.y, drawing_colour_);
}

int64_t Display::DrawCircle(PixelPoint centre, double radius, int attr, std::optional<double> start,
                            std::optional<double> end, std::optional<double> aspect) {
  RequireGraphics();
  if (std::isnan(radius) || (aspect && std::isnan(*aspect))) Refuse();
  for (const auto& angle : {start, end}) {
    // Written as a negated comparison so that NaN, which fails each comparison, is refused as
    // well.
    if (angle && !(std::fabs(*angle) <= kMaxCircleAngle)) Refuse();
  }
  // The sign of the radius is ignored. The cap also takes in an infinite radius and keeps the
  // integer reach below small enough to convert and add.
  const double r = std::min(std::fabs(radius), 1e7);
  const double ratio = std::fabs(aspect.value_or(info().aspect));
  double rx = r;
  double ry = r;
  // The radius given is the longer one: 100 with a ratio of 0.5 gives 100 across and 50 down, with
  // a ratio of 2 it gives 50 across and 100 down.
  if (ratio < 1) ry = r * ratio;
  if (ratio > 1) rx = r / ratio;
  drawing_colour_ = MapAttribute(attr);
  last_point_ = centre;
  Touch();
  // The outline keeps within its radii; two pixels spare for the rounding.
  const auto reach_x = static_cast<int64_t>(std::ceil(rx)) + 2, reach_y = static_cast<int64_t>(std::ceil(ry)) + 2;
  PixelsChanged(centre.x - reach_x, centre.y - reach_y, centre.x + reach_x, centre.y + reach_y);
  // One angle is enough to ask for an arc: a missing start counts as 0 and a missing end as a full
  // turn.
  if (start || end) {
    return DrawEllipseArcPixels(draw_page(), centre.x, centre.y, rx, ry, drawing_colour_, start.value_or(0.0),
                                end.value_or(2 * std::numbers::pi));
  }
  return DrawEllipsePixels(draw_page(), centre.x, centre.y, rx, ry, drawing_colour_);
}

int64_t Display::FloodFill(PixelPoint p, int fill, int border) {
  RequireGraphics();
  const uint8_t fill_attr = MapAttribute(fill);
  // A border of -1 means the fill's own attribute, not the foreground as elsewhere.
  const uint8_t border_attr = border == -1 ? fill_attr : MapAttribute(border);
  drawing_colour_ = fill_attr;
  last_point_ = p;
  Touch();
  const int64_t painted = FloodFillPixels(draw_page(), p.x, p.y, fill_attr, border_attr, fill_scratch_);
  // The extent of a fill is known only afterwards, from fill_scratch_, so unlike the other
  // services this marks the change after painting.
  if (painted > 0) PixelsChanged(fill_scratch_.left, fill_scratch_.top, fill_scratch_.right, fill_scratch_.bottom);
  return painted;
}

// --- Turtle ---

namespace {

// Reads the command text once from left to right, skipping spaces and semicolons between tokens.
// It holds a view, so the text must outlive the reader.
class CommandReader {
 public:
  explicit CommandReader(std::string_view text) : text_(text) {}
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }
  // Reads without a bounds check: call it only after AtEnd returned false or Peek returned true.
  // Lower-case commands are accepted, as letters are raised here.
  char Next() {
    SkipBlanks();
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
  }
  bool Peek(char c) {
    SkipBlanks();
    return pos_ < text_.size() && std::toupper(static_cast<unsigned char>(text_[pos_])) == c;
  }
  // An optional decimal whole number, at most 32767; missing gives fallback.
  int64_t WholeNumber(int64_t fallback, bool allow_sign) {
    SkipBlanks();
    bool negative = false;
    if (allow_sign && pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) {
      negative = text_[pos_] == '-';
      ++pos_;
      SkipBlanks();
    }
    if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      // A minus without digits is refused, while a plus without digits gives the fallback.
      if (negative) Refuse();
      return fallback;
    }
    // Blanks are ignored between the digits too: "U1 9" is U19.
    int64_t value = 0;
    do {
      value = value * 10 + (text_[pos_++] - '0');
      // Checked after each digit, so value cannot overflow however many digits follow.
      if (value > 32767) Refuse();
      // Must not skip a ';' here: "U1;9" would otherwise read as U19.
      SkipSpaces();
    } while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])));
    return negative ? -value : value;
  }
  // The value of a "=value;" reference: a decimal real ended by ';' or the end.
  double ReferencedValue() {
    SkipBlanks();
    const size_t begin = pos_;
    while (pos_ < text_.size() && text_[pos_] != ';') ++pos_;
    // A copy is needed because strtod wants a terminated string, which a view does not promise.
    std::string number(text_.substr(begin, pos_ - begin));
    if (pos_ < text_.size()) ++pos_;  // the ';'
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    char* parse_end = nullptr;
    const double value = std::strtod(number.c_str(), &parse_end);
    // Refuses an empty reference, trailing characters that strtod did not take, and infinities or
    // NaN.
    if (number.empty() || parse_end != number.c_str() + number.size() || !std::isfinite(value)) Refuse();
    return value;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ';')) ++pos_;
  }
  // Within a number only spaces: a ';' ends it.
  void SkipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

// Takes whole pixels and works in 1/256 pixel. The end is computed from the unrounded pen, so
// rounding errors do not add up along a string of turned moves.
int64_t Display::TurtleMove(int64_t dx, int64_t dy, bool draw, bool keep_pen) {
  int64_t fdx = dx * 256;
  int64_t fdy = dy * 256;
  const int angle = turtle_angle_.value_or(0);
  if (angle != 0) {
    const double theta = angle * std::numbers::pi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double a = info().aspect;
    // Turns anticlockwise, with y growing downwards, and scales by the aspect so that a turned
    // line keeps its apparent length. With an aspect of 0.5, U10 at 90 degrees gives -10 / 0.5 *
    // 256 = -5120, or 20 pixels to the left.
    fdx = std::llround((dx * c + dy * s / a) * 256.0);
    fdy = std::llround((dy * c - dx * s * a) * 256.0);
  }
  // The shift rounds down for negative positions too, where division by 256 would round towards
  // zero and make pixel 0 twice as wide.
  const int64_t x1 = pen_x_ >> 8;
  const int64_t y1 = pen_y_ >> 8;
  const int64_t x2 = (pen_x_ + fdx) >> 8;
  const int64_t y2 = (pen_y_ + fdy) >> 8;
  int64_t pixels = 0;
  if (draw) {
    pixels = DrawLinePixels(draw_page(), x1, y1, x2, y2, drawing_colour_);
    PixelsChanged(x1, y1, x2, y2);
  }
  // After an N prefix the line is drawn but the pen stays, so the next move starts from the same
  // place.
  if (!keep_pen) {
    pen_x_ += fdx;
    pen_y_ += fdy;
  }
  return pixels;
}

int64_t Display::DrawTurtle(std::string_view commands) {
  RequireGraphics();
  // The pen starts in the middle of the cursor's pixel and keeps 1/256 pixel
  // from move to move.
  pen_x_ = last_point_.x * 256 + 128;
  pen_y_ = last_point_.y * 256 + 128;
  CommandReader reader(commands);
  int64_t pixels = 0;
  bool keep_pen = false;
  while (!reader.AtEnd()) {
    const char c = reader.Next();
    int64_t dx = 0, dy = 0;
    switch (c) {
      // Lasts for one move: it is cleared after the next line, or by a TA in between.
      case 'N': keep_pen = true; continue;
      case 'U': dy = -1; break;
      case 'D': dy = 1; break;
      case 'L': dx = -1; break;
      case 'R': dx = 1; break;
      case 'E': dx = 1; dy = -1; break;
      case 'F': dx = 1; dy = 1; break;
      case 'G': dx = -1; dy = 1; break;
      case 'H': dx = -1; dy = -1; break;
      case 'T': {
        // AtEnd must be asked first, since Next would read past a string that ends in T.
        if (reader.AtEnd() || reader.Next() != 'A') Refuse();
        int64_t angle = 0;
        if (reader.Peek('=')) {
          reader.Next();
          angle = NearestPixel(reader.ReferencedValue());
        } else {
          // The fallback lies outside the range checked below, so TA without an angle is refused.
          angle = reader.WholeNumber(-1000, true);
        }
        if (angle < -360 || angle > 360) Refuse();
        // Negative angles become their positive equal: -90 is stored as 270 and -360 as 0.
        turtle_angle_ = static_cast<int>(angle < 0 ? angle + 360 : angle);
        keep_pen = false;
        continue;
      }
      default: Refuse();
    }
    // A move without a number goes one pixel. Diagonals use the number on both axes, so E5 goes 5
    // right and 5 up.
    const int64_t n = reader.WholeNumber(1, false);
    pixels += TurtleMove(dx * n, dy * n, true, keep_pen);
    keep_pen = false;
  }
  // Set once the whole string has run; the fraction of a pixel is dropped here and does not carry
  // into the next string.
  last_point_ = {pen_x_ >> 8, pen_y_ >> 8};
  Touch();
  return pixels;
}

// --- Text ---

void Display::Locate(int row, int column) {
  // Checked against the whole screen, not the text window, so the cursor may be placed outside the
  // window.
  if (row < 1 || row > text_rows_ || column < 1 || column > text_columns_) Refuse();
  cursor_row_ = row;
  cursor_column_ = column;
  if (text_cursor_visible_) CursorCellChanged();
}

void Display::SetTextWindow(int top, int bottom) {
  if (top < 1 || bottom > text_rows_ || top > bottom) Refuse();
  window_top_ = top;
  window_bottom_ = bottom;
}

void Display::PrintText(std::string_view cp437, bool end_of_line) {
  // Text printed again over the same text (a clock showing the same
  // second) changes nothing on the screen, and counts as no change.
  const uint64_t before = generation_;
  bool changed = false;
  for (char ch : cp437) {
    // A row filled to its last column wraps only when more text follows.
    if (cursor_column_ > text_columns_) NewLine();
    changed |= PutCharacter(static_cast<uint8_t>(ch));
    // May leave the cursor one column past the row, a valid waiting state. The next character
    // wraps first, and an end of line after a full row moves down one row, not two.
    ++cursor_column_;
  }
  if (end_of_line) NewLine();
  // The generation comparison catches a scroll, which calls Touch in NewLine even if the
  // characters themselves changed nothing.
  if (changed || generation_ != before) Touch();
}

void Display::SetTextCursorVisible(bool visible) {
  if (visible == text_cursor_visible_) return;
  text_cursor_visible_ = visible;
  // Needed when hiding: Touch marks the cursor's cell only while the cursor is visible.
  CursorCellChanged();
  if (!IsGraphics(mode_)) Touch();
}

void Display::CursorCellChanged() {
  // The cell the cursor was drawn in and the one it is in now.
  CellsChanged(cursor_cell_row_, cursor_cell_column_, cursor_cell_row_, cursor_cell_column_);
  // Remembered so that the next call can mark this cell again once the cursor has left it.
  cursor_cell_row_ = cursor_row_ - 1;
  cursor_cell_column_ = cursor_column_ - 1;
  CellsChanged(cursor_cell_row_, cursor_cell_column_, cursor_cell_row_, cursor_cell_column_);
}

void Display::Backspace() {
  // From the waiting state past a full row, the step below lands on the last column and blanks the
  // character just typed.
  if (cursor_column_ > text_columns_) cursor_column_ = text_columns_ + 1;
  if (cursor_column_ > 1) {
    --cursor_column_;
  } else if (cursor_row_ > 1) {
    --cursor_row_;
    cursor_column_ = text_columns_;
  } else {
    return;
  }
  // PutCharacter does not move the cursor, so it stays on the blanked cell, ready for the next
  // character.
  PutCharacter(' ');
  Touch();
}

void Display::NewLine() {
  cursor_column_ = 1;
  // The cursor keeps its row when the text scrolls. The second test covers the last screen row
  // when it lies below the window.
  if (cursor_row_ == window_bottom_ || cursor_row_ >= text_rows_) {
    ScrollUp();
    Touch();
  } else {
    ++cursor_row_;
  }
}

void Display::ScrollUp() {
  // The window scrolls when the cursor is in it, else the whole screen.
  const bool in_window = cursor_row_ >= window_top_ && cursor_row_ <= window_bottom_;
  const int top = in_window ? window_top_ : 1;
  const int bottom = in_window ? window_bottom_ : text_rows_;
  const auto columns = static_cast<size_t>(text_columns_);
  const auto first = cells_.begin() + static_cast<ptrdiff_t>((top - 1) * columns);
  const auto last = cells_.begin() + static_cast<ptrdiff_t>(bottom * columns);
  // Moving forward is right for this overlap, as the target lies before the source. In a window of
  // one row nothing moves and the row is just blanked.
  std::move(first + static_cast<ptrdiff_t>(columns), last, first);
  std::fill(last - static_cast<ptrdiff_t>(columns), last,
            TextCell{' ', static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)});
  CellsChanged(top - 1, 0, bottom - 1, text_columns_ - 1);
  if (IsGraphics(mode_)) {
    Page& page = draw_page();
    const int band = info().cell_height;
    const size_t row_bytes = static_cast<size_t>(page.width);
    const int y_top = (top - 1) * band;
    const int y_bottom = std::min(page.height, bottom * band);
    if (y_bottom - y_top > band) {
      // One overlapping move shifts the whole block, which relies on the page keeping its rows
      // back to back, width bytes apiece.
      std::memmove(page.Row(y_top), page.Row(y_top + band), row_bytes * (y_bottom - y_top - band));
    }
    std::memset(page.Row(y_bottom - band), 0, row_bytes * band);
    PixelsChanged(0, y_top, page.width - 1, y_bottom - 1);
  }
}

namespace {

// For each glyph row, the eight bytes it stands for: 0xFF where a bit is
// set, bit 7 first, in memory order whatever the byte order of the machine.
const std::array<uint64_t, 256>& SpreadBits() {
  static const std::array<uint64_t, 256> table = [] {
    std::array<uint64_t, 256> t{};
    for (int bits = 0; bits < 256; ++bits) {
      uint8_t bytes[8];
      // For example, 0xA0 has bits 7 and 5 set and gives FF 00 FF 00 00 00 00 00.
      for (int col = 0; col < 8; ++col) bytes[col] = (bits & (0x80 >> col)) ? 0xFF : 0;
      std::memcpy(&t[bits], bytes, sizeof bytes);
    }
    return t;
  }();
  return table;
}

}  // namespace

// Writes at the cursor without moving it. In text mode the result tells whether the cell changed;
// in graphics modes it tells whether pixels did, so the same character in another colour counts
// only if its pixels differ.
bool Display::PutCharacter(uint8_t code) {
  // Callers keep the cursor on the grid; the cell and its pixels follow from it.
  VERIFY(cursor_row_ >= 1 && cursor_row_ <= text_rows_ && cursor_column_ >= 1 && cursor_column_ <= text_columns_);
  VERIFY(cells_.size() == static_cast<size_t>(text_rows_) * static_cast<size_t>(text_columns_));
  TextCell& cell = cells_[(cursor_row_ - 1) * text_columns_ + (cursor_column_ - 1)];
  const TextCell written{code, static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)};
  const bool cell_changed = !(cell == written);
  cell = written;
  if (!IsGraphics(mode_)) {
    if (cell_changed) CellsChanged(cursor_row_ - 1, cursor_column_ - 1, cursor_row_ - 1, cursor_column_ - 1);
    return cell_changed;
  }
  bool changed = false;
  // Graphics text is an opaque cell: the glyph in the foreground, the rest 0.
  const ModeInfo& mi = info();
  const Font& font = FontForCellHeight(mi.cell_height);
  const uint8_t ink = MapAttribute(foreground_);
  Page& page = draw_page();
  const int left = (cursor_column_ - 1) * mi.cell_width;
  const int top = (cursor_row_ - 1) * mi.cell_height;
  if (left + 8 <= page.width && top + mi.cell_height <= page.height) {
    // A whole cell: each glyph row is eight bytes, its bits spread to whole
    // bytes by a table and masked with the ink, compared and written at once.
    const uint64_t ink_bytes = 0x0101010101010101ULL * ink;
    const std::array<uint64_t, 256>& spread = SpreadBits();
    for (int row = 0; row < mi.cell_height; ++row) {
      // The mask keeps the ink where the glyph has a bit and leaves 0 elsewhere, so old pixels in
      // the cell are overwritten too.
      const uint64_t bytes = spread[font.RowBits(code, row)] & ink_bytes;
      uint8_t* out = page.Row(top + row) + left;
      uint64_t before;
      // Copied with memcpy because the address of a cell need not be aligned for a 64-bit access.
      std::memcpy(&before, out, sizeof before);
      changed |= before != bytes;
      std::memcpy(out, &bytes, sizeof bytes);
    }
  } else {
    // A cell cut by the page's edge, pixel by pixel.
    for (int row = 0; row < mi.cell_height && top + row < page.height; ++row) {
      const uint8_t bits = font.RowBits(code, row);
      uint8_t* out = page.Row(top + row) + left;
      for (int col = 0; col < 8 && left + col < page.width; ++col) {
        const uint8_t value = (bits & (0x80 >> col)) ? ink : 0;
        changed |= out[col] != value;
        out[col] = value;
      }
    }
  }
  // The box may reach past the page for a cut cell; PixelsChanged clips it.
  if (changed) PixelsChanged(left, top, left + 7, top + mi.cell_height - 1);
  return changed;
}

}  // namespace glimpt

// What the terminal host sends for text: the cells that changed and no
// others, in colours of the terminal's depth, read back through a small
// terminal of the test's own; the text screen laid out on a terminal, and
// the notice for one too small.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/frame.h"
#include "terminal/cell_grid.h"
#include "terminal/cell_writer.h"
#include "terminal/terminal_colours.h"
#include "terminal/text_screen.h"

namespace glimpt {
namespace {

// A terminal with automatic margins off that knows what the writer sends:
// CUP, CUF, ED 2, SGR (0, 4, 24 and the colour forms) and UTF-8 text.
class SmallTerminal {
 public:
  // One screen position as the terminal would show it. The default cell is a blank in the
  // terminal's own colours, and it is also what a reset pen and a cleared screen hold.
  struct Cell {
    char32_t character = U' ';
    int foreground = -1;  // -1: the terminal's own; else 0xRRGGBB or an index, as sent
    int background = -1;
    bool underline = false;
    bool operator==(const Cell&) const = default;
  };

  SmallTerminal(int columns, int rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

  // Interprets the bytes in order, either as a whole CSI sequence or as one UTF-8 character per
  // turn. Pen, cursor and cells persist between calls, so output that relies on earlier output is
  // judged correctly. It returns void because the ASSERT macros need that; a failed one ends only
  // this call, not the test.
  void Take(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are expected";
        // Parameters start after ESC and '['. The scan stops at the final byte, 0x40 to 0x7E, so
        // "\x1b[4;11H" hands Control "4;11" and 'H'.
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size()) << "an unfinished sequence";
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      ASSERT_GE(c, 0x20) << "a control byte in the text";
      char32_t ch = c;
      size_t n = 1;
      if (c >= 0xF0) {
        // The lead byte gives the length and the top bits, and each further byte adds six. '═'
        // arrives as E2 95 90: 0x2, then 0x95, then 0x2550.
        ch = c & 0x07, n = 4;
      } else if (c >= 0xE0) {
        ch = c & 0x0F, n = 3;
      } else if (c >= 0xC0) {
        ch = c & 0x1F, n = 2;
      }
      for (size_t k = 1; k < n; ++k) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      i += n;
      ASSERT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_);
      Cell& cell = cells_[row_ * columns_ + column_];
      // The pen brings colours and underline, but its character is a blank, so the real character
      // must be set after the copy.
      cell = pen_;
      cell.character = ch;
      // With automatic margins off the cursor stays on the last column, and another character
      // there overwrites the first.
      if (column_ + 1 < columns_) ++column_;
    }
  }

  const Cell& At(int row, int column) const { return cells_[row * columns_ + column]; }

 private:
  static std::vector<int> Numbers(const std::string& text) {
    // The list starts with one zero, so an empty string gives {0} and "4;11" gives {4, 11}. A
    // missing number reads as 0, which lets a bare "m" act as a reset.
    std::vector<int> v(1, 0);
    for (char c : text) {
      if (c == ';') {
        v.push_back(0);
      } else {
        v.back() = v.back() * 10 + (c - '0');
      }
    }
    return v;
  }

  void Control(const std::string& parameters, char final) {
    const std::vector<int> p = Numbers(parameters);
    switch (final) {
      case 'H':
        // CUP counts from 1 and the cells from 0; a missing or zero parameter means 1, so a bare
        // "H" goes to the top left.
        row_ = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
        column_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
        break;
      case 'C':
        column_ = std::min(columns_ - 1, column_ + (parameters.empty() ? 1 : p[0]));
        break;
      case 'J':
        // Clearing leaves the cursor and the pen as they were.
        cells_.assign(cells_.size(), Cell{});
        break;
      case 'm':
        for (size_t i = 0; i < p.size(); ++i) {
          const int v = p[i];
          if (v == 0) {
            pen_ = Cell{};
          } else if (v == 4) {
            pen_.underline = true;
          } else if (v == 24) {
            pen_.underline = false;
          } else if (v == 38 || v == 48) {
            // 38 and 48 take more parameters: 2;r;g;b for a direct colour, otherwise a palette
            // index. The loop steps over them, so 38;2;255;255;85 is not then read as separate
            // codes such as 2 or 85.
            int& target = v == 38 ? pen_.foreground : pen_.background;
            if (p[i + 1] == 2) {
              target = (p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4];
              i += 4;
            } else {
              target = p[i + 2];
              i += 2;
            }
          } else if (v >= 30 && v <= 37) {
            pen_.foreground = v - 30;
          } else if (v >= 90 && v <= 97) {
            // The bright colours follow the eight normal ones, so 90 becomes index 8 and 97
            // becomes 15, the numbering Nearest16 uses.
            pen_.foreground = v - 90 + 8;
          } else if (v >= 40 && v <= 47) {
            pen_.background = v - 40;
          } else if (v >= 100 && v <= 107) {
            pen_.background = v - 100 + 8;
          } else {
            ADD_FAILURE() << "SGR " << v;
          }
        }
        break;
      default:
        ADD_FAILURE() << "unexpected control " << final;
    }
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  Cell pen_;
  int row_ = 0, column_ = 0;
};

// What the small terminal must show for a cell at a depth.
SmallTerminal::Cell Expected(const TerminalCell& c, ColourDepth depth) {
  SmallTerminal::Cell e;
  e.character = c.character;
  e.underline = c.underline;
  // A plain cell keeps -1 for both colours at every depth; its stored colours must not reach the
  // terminal.
  if (c.plain) return e;
  switch (depth) {
    case ColourDepth::Direct:
      e.foreground = static_cast<int>(c.foreground);
      e.background = static_cast<int>(c.background);
      break;
    case ColourDepth::Indexed256:
      e.foreground = Nearest256(c.foreground);
      e.background = Nearest256(c.background);
      break;
    case ColourDepth::Basic16:
      e.foreground = Nearest16(c.foreground);
      e.background = Nearest16(c.background);
      break;
  }
  return e;
}

TEST(TerminalScreen, ChangedCellsReachTheTerminalAtEveryDepth) {
  const int columns = 23, rows = 7;
  const char32_t characters[] = {U'a', U'Z', U'═', U'▒', U'☺', U' ', U'█'};
  const uint32_t colours[] = {0x000000, 0x0000AA, 0xAA5500, 0xFFFF55, 0x123456, 0xFFFFFF};
  for (const ColourDepth depth : {ColourDepth::Direct, ColourDepth::Indexed256, ColourDepth::Basic16}) {
    // The fixed seed repeats the same changes at every depth and in every run, so a failing round
    // can be reproduced.
    std::mt19937 random(7);
    CellWriter writer(depth);
    SmallTerminal terminal(columns, rows);
    CellGrid shown, wanted;
    // A reset grid must match the terminal's blank start, since the writer sends only the
    // differences from shown.
    shown.Reset(columns, rows);
    wanted.Reset(columns, rows);
    for (int round = 0; round < 40; ++round) {
      // A few cells, or runs of them (the last column too), change.
      const int changes = 1 + static_cast<int>(random() % 12);
      for (int k = 0; k < changes; ++k) {
        const int row = static_cast<int>(random() % rows), column = static_cast<int>(random() % columns);
        const int run = 1 + static_cast<int>(random() % 6);
        const TerminalCell cell{characters[random() % 7], colours[random() % 6], colours[random() % 6],
                                random() % 5 == 0, random() % 4 == 0};
        // A run is cut at the last column and does not wrap, which makes writes to the right edge
        // frequent.
        for (int c = column; c < std::min(columns, column + run); ++c) wanted.At(row, c) = cell;
      }
      std::string bytes;
      writer.Update(wanted, shown, bytes);
      terminal.Take(bytes);
      for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
          // Every cell is compared, not just the changed ones, so a stray write or a wrongly
          // placed cursor shows up too.
          ASSERT_EQ(terminal.At(row, column), Expected(wanted.At(row, column), depth))
              << "round " << round << " at " << row << "," << column;
        }
      }
      // The writer has to bring shown up to date itself, as the next round's differences start
      // from it.
      EXPECT_EQ(shown.cells, wanted.cells);
    }
  }
}

TEST(TerminalScreen, OnlyChangesAreSentAndColoursOnlyWhereTheyChange) {
  CellWriter writer(ColourDepth::Direct);
  CellGrid shown, wanted;
  shown.Reset(80, 25);
  wanted.Reset(80, 25);
  std::string bytes;
  writer.Update(wanted, shown, bytes);
  EXPECT_EQ(bytes, "");
  // A word in one colour: one move, one colour, the characters.
  for (int c = 0; c < 5; ++c) wanted.At(3, 10 + c) = TerminalCell{static_cast<char32_t>("Hello"[c]), 0xFFFF55, 0x0000AA, false, false};
  writer.Update(wanted, shown, bytes);
  // Row 3, column 10 counted from 0 is 4;11 counted from 1; 0xFFFF55 is 255;255;85 and 0x0000AA is
  // 0;0;170.
  EXPECT_EQ(bytes, "\x1b[4;11H\x1b[0;38;2;255;255;85;48;2;0;0;170mHello");
  // One letter again, further along the row: a short step, no colour.
  bytes.clear();
  wanted.At(3, 14).character = U'!';
  wanted.At(3, 12).character = U'L';
  writer.Update(wanted, shown, bytes);
  // The cells go out from left to right, whatever order they were set in. After L the cursor is on
  // column 13, which is unchanged, so one step right reaches the '!' at 14. The pen from the
  // previous Update still holds, hence no SGR.
  EXPECT_EQ(bytes, "\x1b[4;13HL\x1b[C!");
  bytes.clear();
  writer.Update(wanted, shown, bytes);
  EXPECT_EQ(bytes, "");
}

TEST(TerminalScreen, TheTextScreenCentredInItsColoursWithTheCursorUnderlined) {
  Display display;
  display.SetColor(14, 1);
  display.Locate(1, 1);
  display.PrintText("Hi", false);
  display.SetColor(16 + 4, 0);  // blinking red: steady red, as the window shows it
  display.Locate(25, 80);
  display.PrintText("\xDB", false);
  display.Locate(3, 5);
  display.SetTextCursorVisible(true);
  CellGrid grid;
  grid.Reset(120, 40);
  ComposeTextScreen(display, grid);
  const std::array<uint32_t, 256> colours = XrgbColours(display.colours());
  // 80 x 25 in 120 x 40: from column 20, row 7.
  EXPECT_TRUE(grid.At(6, 20).plain);
  // The margins are (120 - 80) / 2 = 20 columns and (40 - 25) / 2 = 7 rows, rounded down; column
  // 19 is the last one outside.
  EXPECT_TRUE(grid.At(7, 19).plain);
  const TerminalCell& h = grid.At(7, 20);
  EXPECT_EQ(h.character, U'H');
  EXPECT_EQ(h.foreground, colours[14]);
  EXPECT_EQ(h.background, colours[1]);
  EXPECT_FALSE(h.plain);
  // Locate counts from 1, so (25, 80) is offset 24, 79 here. Byte 0xDB is the full block in code
  // page 437.
  EXPECT_EQ(grid.At(7 + 24, 20 + 79).character, U'█');
  EXPECT_EQ(grid.At(7 + 24, 20 + 79).foreground, colours[4]);
  EXPECT_TRUE(grid.At(7 + 2, 20 + 4).underline);
  EXPECT_FALSE(grid.At(7 + 2, 20 + 5).underline);
  display.SetTextCursorVisible(false);
  ComposeTextScreen(display, grid);
  // Composing into the same grid again must remove the old underline.
  EXPECT_FALSE(grid.At(7 + 2, 20 + 4).underline);
  // 40 columns are centred too.
  display.SetTextSize(40, 25);
  display.PrintText("X", false);
  ComposeTextScreen(display, grid);
  EXPECT_EQ(grid.At(7, 40).character, U'X');
  // The margin is now (120 - 40) / 2 = 40. Column 39 belonged to the 80-column screen before, so
  // this also checks that leftover cells turn plain again.
  EXPECT_TRUE(grid.At(7, 39).plain);
}

TEST(TerminalScreen, TheNoticeForATerminalTooSmallFitsInIt) {
  const std::string notice = TooSmallNotice(30, 10);
  EXPECT_NE(notice.find("80 x 25"), std::string::npos);
  EXPECT_NE(notice.find("30 x 10"), std::string::npos);
  CellGrid grid;
  grid.Reset(30, 10);
  ComposeNotice(notice, grid);
  std::string text;
  for (int row = 0; row < 10; ++row) {
    std::string line;
    for (int column = 0; column < 30; ++column) line += static_cast<char>(grid.At(row, column).character);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
  }
  // Joining the trimmed rows with single blanks restores the notice only if no word was split or
  // lost at a row's end.
  EXPECT_EQ(text, notice);
}

TEST(TerminalColours, DepthsAndTheNearestColours) {
  EXPECT_EQ(ColourDepthOf("truecolor", "xterm", 8), ColourDepth::Direct);
  EXPECT_EQ(ColourDepthOf("24bit", "", 0), ColourDepth::Direct);
  EXPECT_EQ(ColourDepthOf("", "xterm-256color", 0), ColourDepth::Indexed256);
  EXPECT_EQ(ColourDepthOf("", "foot", 256), ColourDepth::Indexed256);
  EXPECT_EQ(ColourDepthOf("", "linux", 8), ColourDepth::Basic16);
  // An unrecognised first argument does not count as direct colour; the count of 8 then leads to
  // the basic colours.
  EXPECT_EQ(ColourDepthOf("yes", "xterm", 8), ColourDepth::Basic16);
  // The PC's sixteen colours are the sixteen basic ones, in the terminal's order.
  const uint32_t pc[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // The two orders swap the red and blue bits: blue is 1 on the PC and 4 here, and brown, 6,
  // becomes 3. Bright colours do the same above 8.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Nearest16(pc[i]), ansi[i]) << i;
  // Black and white come from the colour cube, 16 to 231, and not from the first sixteen entries.
  EXPECT_EQ(Nearest256(0x000000), 16);
  EXPECT_EQ(Nearest256(0xFFFFFF), 231);
  EXPECT_EQ(Nearest256(0x0000AA), 16 + 3);            // 170 is nearest the cube's 175
  // The cube's levels are 0, 95, 135, 175, 215 and 255. 0xFF is level 5 and 0x55, 85, is nearest
  // 95, level 1, which gives 203.
  EXPECT_EQ(Nearest256(0xFF5555), 16 + 36 * 5 + 6 + 1);
  // The ramp starts at 232 with grey 8 and rises by 10, so 128 is step 12 exactly.
  EXPECT_EQ(Nearest256(0x808080), 244);               // a grey from the ramp
}

}  // namespace
}  // namespace glimpt

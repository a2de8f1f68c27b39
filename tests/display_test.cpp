// The display's state rules: modes, pages, colours, attributes, palettes,
// text cells and the turtle.
#include "display/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/failure.h"

namespace glimpt {
namespace {

// The rows of a page region as ASCII art: '.' for 0, the attribute in hex
// otherwise ('#' above 15).
std::vector<std::string> Art(const Page& page, int x0, int y0, int w, int h) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string row;
    for (int x = x0; x < x0 + w; ++x) {
      const int a = page.At(x, y);
      // Attributes 10 to 15 become A to F, so each pixel takes one character and a row of art is
      // exactly w characters long. Expected pictures can then be compared string for string.
      row += a == 0 ? '.' : a < 16 ? "0123456789ABCDEF"[a] : '#';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(DisplayModes, EachModeHasItsSizeGridAndAspect) {
  struct Case {
    DisplayMode mode;
    int width, height, attributes, columns, rows;
    double aspect;
  };
  // Height divided by rows gives the text cell height: 200/25 is 8 lines, 350/25 is 14 and 480/30
  // is 16. The aspect is how many vertical units match one horizontal unit in turtle turns, and is
  // 1.0 where pixels are square.
  const Case cases[] = {
      {DisplayMode::Ega320x200x16, 320, 200, 16, 40, 25, 213.0 / 256},
      {DisplayMode::Ega640x200x16, 640, 200, 16, 80, 25, 107.0 / 256},
      {DisplayMode::Ega640x350x16, 640, 350, 16, 80, 25, 187.0 / 256},
      {DisplayMode::Vga640x480x16, 640, 480, 16, 80, 30, 1.0},
      {DisplayMode::Vga320x200x256, 320, 200, 256, 40, 25, 213.0 / 256},
  };
  for (const Case& c : cases) {
    Display d;
    d.SetMode(c.mode);
    EXPECT_EQ(d.shown_page().width, c.width) << ModeName(c.mode);
    EXPECT_EQ(d.shown_page().height, c.height) << ModeName(c.mode);
    EXPECT_EQ(d.info().attribute_count, c.attributes) << ModeName(c.mode);
    EXPECT_EQ(d.text_columns(), c.columns) << ModeName(c.mode);
    EXPECT_EQ(d.text_rows(), c.rows) << ModeName(c.mode);
    EXPECT_DOUBLE_EQ(d.info().aspect, c.aspect) << ModeName(c.mode);
    EXPECT_EQ(d.foreground(), 15) << ModeName(c.mode);
    EXPECT_EQ(d.drawing_colour(), 15) << ModeName(c.mode);
    // The graphics cursor starts at the centre by integer halves, for example (160, 100) in 320 x
    // 200, so a relative point or a turtle string has a defined start before anything is drawn.
    EXPECT_EQ(d.last_point(), (PixelPoint{c.width / 2, c.height / 2})) << ModeName(c.mode);
    EXPECT_FALSE(d.turtle_angle().has_value()) << ModeName(c.mode);
  }
}

TEST(DisplayModes, TextModeKeepsFortyColumnsAfterTheNarrowModes) {
  // The column count in text mode depends on the mode that was set before it: 40 columns carry
  // over from the 320-wide modes, whatever the name Text80x25 says. Code that needs 80 columns has
  // to call SetTextSize after SetMode.
  struct Case {
    DisplayMode before;
    int columns;
  };
  const Case cases[] = {{DisplayMode::Ega320x200x16, 40}, {DisplayMode::Vga320x200x256, 40},
                        {DisplayMode::Ega640x200x16, 80}, {DisplayMode::Ega640x350x16, 80},
                        {DisplayMode::Vga640x480x16, 80}};
  for (const Case& c : cases) {
    // Each case needs a new Display, because the result depends on the mode history and the
    // SetTextSize call below would otherwise leak into the next case.
    Display d;
    d.SetMode(c.before);
    d.SetMode(DisplayMode::Text80x25);
    EXPECT_EQ(d.text_columns(), c.columns) << ModeName(c.before);
    EXPECT_EQ(d.foreground(), 7);
    d.SetTextSize(80, 25);
    EXPECT_EQ(d.text_columns(), 80) << ModeName(c.before);
  }
}

// Setting the mode already in force is a no-op, not a reset: pixels, foreground and palette all
// have to survive. One piece of each kind of state is changed first, so a partial reset would show
// up too.
TEST(DisplayModes, SetModeWithTheCurrentModeChangesNothing) {
  Display d;
  d.SetMode(DisplayMode::Vga320x200x256);
  d.DrawLine({0, 0}, {10, 0}, 44);
  d.SetColor(9, std::nullopt);
  std::vector<int32_t> table(256, -1);
  // In this mode the low byte of a palette value is red, so 63 is full red. The -1 entries are
  // left as they were.
  table[1] = 63;
  d.SetPaletteAll(table);
  d.SetMode(DisplayMode::Vga320x200x256);
  EXPECT_EQ(d.shown_page().At(5, 0), 44);
  EXPECT_EQ(d.foreground(), 9);
  EXPECT_EQ(d.colours()[1], (Dac{63, 0, 0}));
}

TEST(DisplayPages, SetPagesKeepsBothPagesAcrossSelection) {
  Display d;
  // The first page number is the page drawn on and the second the page shown. This call therefore
  // draws on page 1 while page 0 is visible, and the next SetPages swaps the two roles without
  // clearing either.
  d.SetPages(DisplayMode::Ega640x350x16, 1, 0);
  d.PlotPoint({5, 5}, 3);
  d.SetPages(DisplayMode::Ega640x350x16, 0, 1);
  EXPECT_EQ(d.shown_page().At(5, 5), 3) << "page 1 is now shown";
  d.PlotPoint({6, 6}, 4);
  d.ClearScreen();  // clears only the page drawn on: page 0
  d.SetPages(DisplayMode::Ega640x350x16, 1, 0);
  EXPECT_EQ(d.page(1).At(5, 5), 3);
  EXPECT_EQ(d.page(0).At(6, 6), 0);
  // Page 2 does not exist in the 640 x 350 mode, and the 640 x 480 mode has no page 1. Both calls
  // must throw rather than pick a nearby page.
  EXPECT_THROW(d.SetPages(DisplayMode::Ega640x350x16, 2, 0), Failure);
  EXPECT_THROW(d.SetPages(DisplayMode::Vga640x480x16, 1, 0), Failure);
}

TEST(DisplayAttributes, MapLikeTheHardware) {
  struct Case {
    DisplayMode mode;
    int attr;
    int drawn;
  };
  // The results fit one rule: take the low byte, then in 16-colour modes pin anything above 15 to
  // 15. So 256 gives 0, while 300 has low byte 44, which stays 44 with 256 colours and becomes 15
  // with 16. Masking to four bits would be wrong, since 16 would give 0. The value -1 stands for
  // the foreground, here still 15.
  const Case cases[] = {
      {DisplayMode::Ega320x200x16, 16, 15},  {DisplayMode::Ega320x200x16, 256, 0},
      {DisplayMode::Ega320x200x16, 7, 7},    {DisplayMode::Ega320x200x16, -1, 15},
      {DisplayMode::Vga320x200x256, 300, 44}, {DisplayMode::Vga320x200x256, 255, 255},
      {DisplayMode::Vga320x200x256, 256, 0}, {DisplayMode::Vga640x480x16, 300, 15},
  };
  for (const Case& c : cases) {
    Display d;
    d.SetMode(c.mode);
    d.PlotPoint({1, 1}, c.attr);
    EXPECT_EQ(d.shown_page().At(1, 1), c.drawn) << ModeName(c.mode) << " attr " << c.attr;
    EXPECT_EQ(d.drawing_colour(), c.drawn) << ModeName(c.mode) << " attr " << c.attr;
  }
}

TEST(DisplayColours, SetColorChangesTheForegroundNotTheDrawingColour) {
  Display d;
  d.SetMode(DisplayMode::Ega640x200x16);
  d.DrawCircle({100, 100}, 10, 4, std::nullopt, std::nullopt, std::nullopt);
  d.SetColor(9, std::nullopt);
  EXPECT_EQ(d.drawing_colour(), 4);
  // Attribute -1 must pick the foreground set just above, 9, and not the drawing colour 4 left by
  // the circle. The two differ here, so a mix-up would be seen.
  d.PlotPoint({1, 1}, -1);
  EXPECT_EQ(d.shown_page().At(1, 1), 9);
  d.ClearScreen();
  EXPECT_EQ(d.drawing_colour(), 9) << "a clear takes the foreground as drawing colour";
}

TEST(DisplayColours, RefusalsStopWithIllegalFunctionCall) {
  struct Case {
    DisplayMode mode;
    int fg;
    std::optional<int> bg;
    bool refused;
  };
  // Each limit is probed on both sides where possible: text takes foregrounds to 31 and
  // backgrounds to 15, and the EGA mode takes backgrounds to 63. The two VGA modes differ in their
  // foreground limit, 15 against 255. An empty background means none was given, which is not the
  // same as 0: the 640 x 480 mode refuses even background 0.
  const Case cases[] = {
      {DisplayMode::Text80x25, 31, 15, false}, {DisplayMode::Text80x25, 32, 0, true},
      {DisplayMode::Text80x25, 7, 16, true},   {DisplayMode::Ega640x350x16, 15, 1, false},
      {DisplayMode::Ega640x350x16, 16, {}, true}, {DisplayMode::Vga640x480x16, 15, {}, false},
      {DisplayMode::Vga640x480x16, 15, 0, true}, {DisplayMode::Vga320x200x256, 255, {}, false},
      {DisplayMode::Vga320x200x256, 256, {}, true},
      {DisplayMode::Ega320x200x16, 15, 63, false}, {DisplayMode::Ega320x200x16, 15, 64, true},
  };
  for (const Case& c : cases) {
    Display d;
    d.SetMode(c.mode);
    if (c.refused) {
      EXPECT_THROW(d.SetColor(c.fg, c.bg), Failure) << ModeName(c.mode) << " " << c.fg;
    } else {
      EXPECT_NO_THROW(d.SetColor(c.fg, c.bg)) << ModeName(c.mode) << " " << c.fg;
    }
  }
}

TEST(DisplayPalette, VgaValuesSkippedEntriesAndRefusals) {
  Display d;
  d.SetMode(DisplayMode::Vga320x200x256);
  // The table has one entry more than the 256 colours, and the call must still accept it.
  std::vector<int32_t> table(257, -1);
  table[0] = 27;                      // dark red
  // A value is red + 256 * green + 65536 * blue, with each part from 0 to 63.
  table[5] = 65536 * 63 + 256 * 63 + 63;  // white
  d.SetPaletteAll(table);
  EXPECT_EQ(d.colours()[0], (Dac{27, 0, 0}));
  EXPECT_EQ(d.colours()[5], (Dac{63, 63, 63}));
  EXPECT_EQ(d.colours()[1], DefaultColours(DisplayMode::Vga320x200x256)[1]) << "-1 leaves an entry alone";
  // The first three values push red, green and blue in turn to 64, one past the limit. 1 << 24 has
  // all three parts zero but a bit above them, and -2 is negative without being the -1 that means
  // skip.
  for (int32_t bad : {64, 64 * 256, 64 * 65536, 1 << 24, -2}) {
    std::vector<int32_t> refused(256, -1);
    refused[3] = bad;
    // This valid entry comes before the bad one. If the table were applied while it was being
    // checked, entry 2 would already have changed when the failure came, so the whole table has to
    // be checked first.
    refused[2] = 1;
    EXPECT_THROW(d.SetPaletteAll(refused), Failure) << bad;
    EXPECT_EQ(d.colours()[2], DefaultColours(DisplayMode::Vga320x200x256)[2]) << "a refused table changes nothing";
  }
  d.ResetPalette();
  EXPECT_EQ(d.colours()[0], (Dac{0, 0, 0}));

  // The EGA modes take EGA colour numbers, 0 to 63.
  Display ega;
  ega.SetMode(DisplayMode::Ega640x350x16);
  std::vector<int32_t> colours(16, -1);
  // The same number 63 that means full red in the 256-colour mode is white here, because the mode
  // decides how a palette value is read.
  colours[1] = 63;
  EXPECT_NO_THROW(ega.SetPaletteAll(colours));
  EXPECT_EQ(ega.colours()[1], (Dac{63, 63, 63}));
  colours[1] = 64;
  EXPECT_THROW(ega.SetPaletteAll(colours), Failure);
}

TEST(DisplayPalette, DefaultsAreTheEgaAndVgaOnes) {
  const ColourTable ega = DefaultColours(DisplayMode::Vga640x480x16);
  EXPECT_EQ(ega[6], (Dac{42, 21, 0})) << "brown is EGA colour 20";
  EXPECT_EQ(ega[8], (Dac{21, 21, 21}));
  EXPECT_EQ(ega[15], (Dac{63, 63, 63}));
  const ColourTable vga = DefaultColours(DisplayMode::Vga320x200x256);
  EXPECT_EQ(vga[16], (Dac{0, 0, 0}));
  EXPECT_EQ(vga[31], (Dac{63, 63, 63}));
  EXPECT_EQ(vga[32], (Dac{0, 0, 63}));
  EXPECT_EQ(vga[40], (Dac{63, 0, 0}));
  EXPECT_EQ(vga[44], (Dac{63, 63, 0}));
  EXPECT_EQ(vga[48], (Dac{0, 63, 0}));
  EXPECT_EQ(vga[247], (Dac{11, 12, 16}));
  EXPECT_EQ(vga[255], (Dac{0, 0, 0}));
  // Scaling from 0..63 to 0..255 is exact at these values: 21 * 255 / 63 is 85.
  EXPECT_EQ(RgbOfDac({63, 21, 0}), (Rgb{255, 85, 0}));
}

TEST(DisplayRefusals, DrawingInTextModeIsRefused) {
  // No SetMode is called: a new Display starts in text mode, and this test relies on that.
  Display d;
  EXPECT_THROW(d.PlotPoint({0, 0}, 1), Failure);
  EXPECT_THROW(d.DrawLine({0, 0}, {1, 1}, 1), Failure);
  EXPECT_THROW(d.DrawCircle({0, 0}, 5, 1, std::nullopt, std::nullopt, std::nullopt), Failure);
  EXPECT_THROW(d.FloodFill({0, 0}, 1, 1), Failure);
  EXPECT_THROW(d.DrawTurtle("U5"), Failure);
  // EXPECT_THROW checks just the type of the exception, so the call is repeated here to read its
  // message.
  try {
    d.DrawTurtle("U5");
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Illegal function call");
  }
}

TEST(DisplayPoints, RelativePointsAndRealsRoundHalfToEven) {
  Display d;
  d.SetMode(DisplayMode::Vga640x480x16);
  // A half goes to the even neighbour: 2.5 becomes 2 but 3.5 becomes 4. Points are not clipped to
  // the page either, as 640 in the next check lies one past the last column.
  EXPECT_EQ(d.Resolve(At(2.5, 3.5)), (PixelPoint{2, 4}));
  EXPECT_EQ(d.Resolve(At(-0.5, 640.5)), (PixelPoint{0, 640}));
  d.PlotPoint({10, 20}, 1);
  // Step counts from the last point, which the PlotPoint above put at (10, 20), so (5, -5) gives
  // (15, 15).
  EXPECT_EQ(d.Resolve(Step(5, -5)), (PixelPoint{15, 15}));
  EXPECT_EQ(d.Resolve(At(1e300, -1e300)).x, 1000000000000000) << "huge reals are pinned, not overflowed";
  d.DrawCircle({100, 50}, 3, 2, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(d.last_point(), (PixelPoint{100, 50})) << "a circle leaves the cursor on its centre";
  d.DrawLine({1, 1}, {7, 9}, 2);
  EXPECT_EQ(d.last_point(), (PixelPoint{7, 9}));
}

TEST(DisplayTurtle, MovesNoMoveAndAngles) {
  Display d;
  d.SetMode(DisplayMode::Vga640x480x16);
  d.PlotPoint({4, 4}, 0);
  d.DrawLine({4, 4}, {4, 4}, 5);  // drawing colour 5, cursor (4, 4)
  // The pen goes right to (7, 4) and down to (7, 6). N draws left to (5, 6) and returns to (7, 6),
  // then G moves diagonally down and left to (6, 7). The picture starts at column 2, row 3, so its
  // first 5 stands for pixel (4, 4).
  d.DrawTurtle("R3 D2 NL2 G1");
  EXPECT_EQ(Art(d.shown_page(), 2, 3, 9, 5), (std::vector<std::string>{
                                                 ".........",
                                                 "..5555...",
                                                 ".....5...",
                                                 "...555...",
                                                 "....5....",
                                             }));
  EXPECT_EQ(d.last_point(), (PixelPoint{6, 7}));
  // TA=: a referenced value, rounded; 90 degrees turns "up" into "left".
  d.ClearScreen();
  d.PlotPoint({20, 20}, 6);
  d.DrawTurtle("TA=89.5;U3");
  EXPECT_EQ(d.turtle_angle(), 90);
  EXPECT_EQ(d.last_point(), (PixelPoint{17, 20}));
  // TA sets the angle and does not add to it: -90 is kept as 270, where adding it to the earlier
  // 90 would give 0. Up now points right, which brings the pen back to (20, 20).
  d.DrawTurtle("TA-90 U3");
  EXPECT_EQ(d.turtle_angle(), 270);
  EXPECT_EQ(d.last_point(), (PixelPoint{20, 20}));
  // In turn: an angle past 360, one below -360, an unknown command, a missing number and a
  // distance that is too large.
  for (const char* bad : {"TA361", "TA=-361;", "X5", "TA", "U99999"}) {
    EXPECT_THROW(d.DrawTurtle(bad), Failure) << bad;
  }
  d.ClearScreen();
  EXPECT_FALSE(d.turtle_angle().has_value()) << "a clear forgets the angle";
}

TEST(DisplayTurtle, BlanksInsideNumbersAreIgnored) {
  struct Case {
    const char* with_blanks;
    const char* without;
  };
  // A blank does not end a number, so "U1 9" is one move of 19 and not a move of 1 followed by a
  // stray 9. L32767 is the largest distance shown to be accepted.
  const Case cases[] = {
      {"U1 9", "U19"},
      {"TA3 0 U5", "TA30U5"},
      {"R 1 2 D3", "R12D3"},
      {"NE1  0 F2", "NE10F2"},
      {"TA- 9 0 U4", "TA-90U4"},
      {"L3 2 7 6 7", "L32767"},
      {"TA=4 5.5 ;U7", "TA=45.5;U7"},
      {"U1 D 2", "U1D2"},
  };
  // Each string from the same start, against its form without blanks.
  const auto draw = [](const char* commands) {
    Display d;
    d.SetMode(DisplayMode::Vga640x480x16);
    d.PlotPoint({40, 40}, 3);
    d.DrawTurtle(commands);
    return d;
  };
  for (const Case& c : cases) {
    const Display blanks = draw(c.with_blanks);
    const Display plain = draw(c.without);
    EXPECT_EQ(blanks.shown_page().pixels, plain.shown_page().pixels) << c.with_blanks;
    EXPECT_EQ(blanks.last_point(), plain.last_point()) << c.with_blanks;
    EXPECT_EQ(blanks.turtle_angle(), plain.turtle_angle()) << c.with_blanks;
  }
  // A number that blanks join is checked as the whole number.
  for (const char* bad : {"U3 2768", "TA36 1", "TA=3 61;", "U1;9"}) {
    Display d;
    d.SetMode(DisplayMode::Vga640x480x16);
    EXPECT_THROW(d.DrawTurtle(bad), Failure) << bad;
  }
}

TEST(DisplayTurtle, RotationUsesTheModeAspect) {
  // In 640 x 200 a turned unit is 256/107 pixels wide: 90 degrees turns
  // "U19" into about 45 pixels to the left.
  Display d;
  d.SetMode(DisplayMode::Ega640x200x16);
  d.PlotPoint({300, 100}, 1);
  d.DrawTurtle("TA=90;NU19");
  EXPECT_EQ(d.last_point(), (PixelPoint{300, 100})) << "N leaves the pen";
  d.DrawTurtle("TA=270;U19");
  // 19 * 256 / 107 is about 45.46, which rounds to 45 pixels. The N move above returned the pen,
  // so the start is still x = 300.
  EXPECT_EQ(d.last_point(), (PixelPoint{300 + 45, 100}));
  // A closed figure turned by any angle ends where it started.
  for (int angle = 0; angle <= 360; angle += 7) {
    d.PlotPoint({320, 100}, 1);
    // Unturned, the three moves add up to zero: (50, 50), then (-100, 0), then (50, -50). Turned,
    // each end generally falls between pixels, so rounding errors that built up from move to move
    // could leave the pen a pixel off its start.
    d.DrawTurtle("TA=" + std::to_string(angle) + ";F50 L100 E50");
    EXPECT_EQ(d.last_point(), (PixelPoint{320, 100})) << "angle " << angle;
  }
}

TEST(DisplayText, WrapsScrollsAndKeepsTheLastRowFilledWithoutBlankLine) {
  Display d;
  // Locate counts rows and columns from 1, while Cell counts from 0. The two letters fill columns
  // 79 and 80 of the last row.
  d.Locate(25, 79);
  d.PrintText("ab", false);
  // Filling the last cell must not scroll yet: the wrap stays pending until more output comes. The
  // end of line that follows then uses up that wrap, giving one scroll and not two.
  EXPECT_EQ(d.cursor_row(), 25);
  d.PrintText("", true);
  EXPECT_EQ(d.Cell(23, 78).code, 'a') << "a full row then an end of line scrolls once";
  EXPECT_EQ(d.Cell(24, 0).code, ' ');
  EXPECT_EQ(d.cursor_row(), 25);
  d.Locate(1, 80);
  d.PrintText("xy", true);
  EXPECT_EQ(d.Cell(0, 79).code, 'x');
  EXPECT_EQ(d.Cell(1, 0).code, 'y');
  // The y wrapped to row 2 and its end of line moved the cursor on to row 3.
  EXPECT_EQ(d.cursor_row(), 3);
  EXPECT_THROW(d.Locate(26, 1), Failure);
  EXPECT_THROW(d.Locate(1, 81), Failure);
}

TEST(DisplayText, TextWindowScrollsOnlyItsRows) {
  Display d;
  d.Locate(2, 1);
  d.PrintText("box", true);
  d.SetTextWindow(20, 25);
  d.Locate(25, 1);
  // The end of line on row 25 scrolls rows 20 to 25 up by one, so "last" lands on row 24, which is
  // Cell row 23. The "box" on row 2 lies outside the window and must stay put.
  d.PrintText("last", true);
  EXPECT_EQ(d.Cell(1, 0).code, 'b');
  EXPECT_EQ(d.Cell(23, 0).code, 'l');
  d.ClearScreen();
  d.Locate(25, 1);
  d.PrintText("z", true);
  EXPECT_EQ(d.Cell(23, 0).code, 'z') << "a clear resets the window";
}

TEST(DisplayText, GraphicsTextIsOpaqueCellsInTheForeground) {
  Display d;
  d.SetMode(DisplayMode::Ega320x200x16);
  // The diagonal puts colour 9 under the first character cell, so the block printed over it has to
  // replace those pixels with the foreground.
  d.DrawLine({0, 0}, {7, 7}, 9);
  d.SetColor(14, std::nullopt);
  d.Locate(1, 1);
  d.PrintText("\xDB", false);  // full block
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(d.shown_page().At(x, y), 14) << x << "," << y;
  }
  d.Locate(1, 2);
  d.PrintText(" ", false);
  EXPECT_EQ(d.shown_page().At(8, 0), 0) << "the cell is opaque";
  // The code must be kept as an unsigned value: where char is signed, a plain char holding this
  // byte would be negative and not equal 0xDB.
  EXPECT_EQ(d.Cell(0, 0).code, 0xDB);
}

}  // namespace
}  // namespace glimpt

namespace glimpt {
namespace {

// A clock printed again over the same second changes nothing: the window
// need not present it again.
TEST(DisplayGeneration, TextPrintedOverTheSameTextIsNoChange) {
  for (DisplayMode mode : {DisplayMode::Text80x25, DisplayMode::Vga640x480x16}) {
    Display d;
    d.SetMode(mode);
    d.SetColor(14, std::nullopt);
    const auto print = [&d](const char* text) {
      d.Locate(3, 5);
      // The count is read after Locate and before PrintText, so the comparison measures the
      // printing alone, including its end of line, and not the cursor placement.
      const uint64_t before = d.generation();
      d.PrintText(text, true);
      return d.generation() != before;
    };
    EXPECT_TRUE(print("12:00:01")) << ModeName(mode);
    EXPECT_FALSE(print("12:00:01")) << ModeName(mode) << ": the same text again";
    EXPECT_TRUE(print("12:00:02")) << ModeName(mode);
    d.SetColor(13, std::nullopt);
    EXPECT_TRUE(print("12:00:02")) << ModeName(mode) << ": another colour";
    // At the last row the end of line scrolls the screen, which is a change.
    d.Locate(d.text_rows(), 1);
    const uint64_t before = d.generation();
    // With no characters to print, the scroll is the one thing here that can alter the screen, so
    // a changed count must come from it.
    d.PrintText("", true);
    EXPECT_NE(d.generation(), before) << ModeName(mode) << ": a scroll";
  }
}

}  // namespace
}  // namespace glimpt

// The embedded code page 437 fonts and the code page 437 <-> UTF-8 conversion.
#include "display/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "display/cp437.h"

namespace glimpt {
namespace {

// Pairs a font's accessor with the label that failure messages print. The tests that hold for all
// three cell sizes loop over a table of these and call the accessor when they run.
struct NamedFont {
  const char* name;
  const Font& (*get)();
};

// Holds function addresses rather than fonts, so building the table at program start calls no
// accessor. A font added here must pass the ink, blank, shade and box drawing tests. The half
// block and text mode tests use tables of their own.
const NamedFont kFonts[] = {{"8x8", Font8x8}, {"8x14", Font8x14}, {"8x16", Font8x16}};

// A glyph as rows of '#' (set) and '.' (clear), leftmost pixel first.
std::vector<std::string> GlyphArt(const Font& font, uint8_t code) {
  std::vector<std::string> rows;
  for (int row = 0; row < font.height; ++row) {
    std::string line;
    // Bit 7 is the leftmost pixel, so counting down writes the row from left to right: 0x55
    // becomes ".#.#.#.#". The conditional binds tighter than +=, so one character is appended per
    // bit.
    for (int bit = 7; bit >= 0; --bit) line += (font.RowBits(code, row) >> bit) & 1 ? '#' : '.';
    rows.push_back(line);
  }
  return rows;
}

// --- Hand-drawn cells of the IBM CGA, EGA and VGA character sets. ---------

struct ArtCase {
  const char* font_name;
  const Font& (*font)();
  uint8_t code;
  // One string of eight characters per row of the font, top row first. The whole vector is
  // compared, so a missing or extra row fails just as a wrong pixel does.
  std::vector<std::string> art;
};

// clang-format off
const std::vector<ArtCase>& ArtCases() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // while a test walks over it.
  static const std::vector<ArtCase> cases = {
      {"8x16", Font8x16, 'A', {
          "........",
          "........",
          "...#....",
          "..###...",
          ".##.##..",
          "##...##.",
          "##...##.",
          "#######.",
          "##...##.",
          "##...##.",
          "##...##.",
          "##...##.",
          "........",
          "........",
          "........",
          "........",
      }},
      {"8x16", Font8x16, 'g', {  // the descender reaches the second-last row
          "........",
          "........",
          "........",
          "........",
          "........",
          ".###.##.",
          "##..##..",
          "##..##..",
          "##..##..",
          "##..##..",
          "##..##..",
          ".#####..",
          "....##..",
          "##..##..",
          ".####...",
          "........",
      }},
      {"8x14", Font8x14, '_', {
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "########",
          "........",
      }},
      {"8x8", Font8x8, 'A', {
          "..##....",
          ".####...",
          "##..##..",
          "##..##..",
          "######..",
          "##..##..",
          "##..##..",
          "........",
      }},
      // Double horizontal line 0xCD: both strokes run from edge to edge.
      {"8x8", Font8x8, 0xCD, {
          "........",
          "........",
          "########",
          "........",
          "########",
          "........",
          "........",
          "........",
      }},
      {"8x14", Font8x14, 0xCD, {
          "........",
          "........",
          "........",
          "........",
          "........",
          "########",
          "........",
          "########",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
      }},
      {"8x16", Font8x16, 0xCD, {
          "........",
          "........",
          "........",
          "........",
          "........",
          "########",
          "........",
          "########",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
          "........",
      }},
      // Double vertical line 0xBA: top to bottom.
      {"8x8", Font8x8, 0xBA, {
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
      }},
      {"8x14", Font8x14, 0xBA, {
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
      }},
      {"8x16", Font8x16, 0xBA, {
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
      }},
      // Double top-left corner 0xC9: out to the right edge and down to the bottom.
      {"8x8", Font8x8, 0xC9, {
          "........",
          "........",
          "..######",
          "..##....",
          "..##.###",
          "..##.##.",
          "..##.##.",
          "..##.##.",
      }},
      {"8x14", Font8x14, 0xC9, {
          "........",
          "........",
          "........",
          "........",
          "........",
          "..######",
          "..##....",
          "..##.###",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
      }},
      {"8x16", Font8x16, 0xC9, {
          "........",
          "........",
          "........",
          "........",
          "........",
          "..######",
          "..##....",
          "..##.###",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
          "..##.##.",
      }},
      // Medium shade 0xB1: a checkerboard.
      {"8x8", Font8x8, 0xB1, {
          ".#.#.#.#",
          "#.#.#.#.",
          ".#.#.#.#",
          "#.#.#.#.",
          ".#.#.#.#",
          "#.#.#.#.",
          ".#.#.#.#",
          "#.#.#.#.",
      }},
  };
  return cases;
}
// clang-format on

TEST(FontTest, GlyphsMatchTheIbmCells) {
  for (const ArtCase& c : ArtCases()) {
    // GlyphArt makes font.height rows, so this also pins the height of each font drawn above. The
    // code is widened to int for the message because a uint8_t would print as a character.
    EXPECT_EQ(GlyphArt(c.font(), c.code), c.art)
        << "font " << c.font_name << ", code 0x" << std::hex << int{c.code};
  }
}

TEST(FontTest, MediumShadeIsACheckerboardAndFullBlockFillsTheCell) {
  for (const NamedFont& f : kFonts) {
    const Font& font = f.get();
    for (int row = 0; row < font.height; ++row) {
      // 0x55 leaves the leftmost pixel clear and 0xAA sets it, so the pattern shifts by one pixel
      // per row. The cell heights are even: the last row is 0xAA and the cell below starts again
      // with 0x55, which keeps the checkerboard unbroken across stacked cells.
      EXPECT_EQ(font.RowBits(0xB1, row), row % 2 == 0 ? 0x55 : 0xAA)
          << "font " << f.name << ", 0xB1 row " << row;
      EXPECT_EQ(font.RowBits(0xDB, row), 0xFF) << "font " << f.name << ", 0xDB row " << row;
    }
  }
}

// The half blocks split the cell where the IBM sets do and together tile it.
TEST(FontTest, HalfBlocksSplitTheCell) {
  struct Case {
    const char* name;
    const Font& (*font)();
    // Rows counted from the top that 0xDF fills; 0xDC must fill the rest.
    int upper_rows;
  };
  // The split can't be computed as half the height: 8 rows divide 4 and 4, 14 divide 7 and 7, but
  // 16 divide 7 and 9.
  const Case cases[] = {{"8x8", Font8x8, 4}, {"8x14", Font8x14, 7}, {"8x16", Font8x16, 7}};
  for (const Case& c : cases) {
    const Font& font = c.font();
    for (int row = 0; row < font.height; ++row) {
      const bool upper = row < c.upper_rows;
      // The two blocks get opposite expectations in the same row, so exactly one of them fills it.
      // That rules out both a gap and an overlap where they meet.
      EXPECT_EQ(font.RowBits(0xDF, row), upper ? 0xFF : 0x00)
          << "font " << c.name << ", row " << row;
      EXPECT_EQ(font.RowBits(0xDC, row), upper ? 0x00 : 0xFF)
          << "font " << c.name << ", row " << row;
    }
  }
}

// --- Box drawing: strokes reach the edges so that neighbouring cells join. --

// The rows in which a column is set.
std::set<int> RowsWithColumn(const Font& font, uint8_t code, int column) {
  // An empty result means that no stroke touches the column. Returning the rows as a set lets two
  // edges be compared in one step.
  std::set<int> rows;
  for (int row = 0; row < font.height; ++row) {
    // Column 0 is the leftmost pixel (mask 0x80) and column 7 the rightmost (mask 0x01), the
    // reverse of the bit numbers.
    if (font.RowBits(code, row) & (0x80 >> column)) rows.insert(row);
  }
  return rows;
}

TEST(FontTest, BoxCharactersReachExactlyTheirEdges) {
  struct Case {
    uint8_t code;
    // Whether the character has ink on that edge of its cell. A false is checked as strictly as a
    // true: a corner that ran past its bend into the edge would fail.
    bool top, bottom, left, right;
  };
  const Case cases[] = {
      {0xC9, false, true, false, true},  // ╔
      {0xBB, false, true, true, false},  // ╗
      {0xC8, true, false, false, true},  // ╚
      {0xBC, true, false, true, false},  // ╝
      {0xCD, false, false, true, true},  // ═
      {0xBA, true, true, false, false},  // ║
      {0xC7, true, true, false, true},   // ╟
      {0xC4, false, false, true, true},  // ─
      {0xB6, true, true, true, false},   // ╢
  };
  for (const NamedFont& f : kFonts) {
    const Font& font = f.get();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "font " << f.name << ", code 0x" << std::hex << int{c.code});
      // Any pixel in the first or last row counts here. Whether it lands in the right column is
      // left to BoxCharactersJoinTheirNeighbours.
      EXPECT_EQ(font.RowBits(c.code, 0) != 0, c.top);
      EXPECT_EQ(font.RowBits(c.code, font.height - 1) != 0, c.bottom);
      // A row's bits come from one RowBits call, but a side edge is spread over all rows, so it is
      // gathered with RowsWithColumn.
      EXPECT_EQ(!RowsWithColumn(font, c.code, 0).empty(), c.left);
      EXPECT_EQ(!RowsWithColumn(font, c.code, 7).empty(), c.right);
    }
  }
}

TEST(FontTest, BoxCharactersJoinTheirNeighbours) {
  struct Pair {
    // The position of the two codes depends on the table: left and right in side_by_side, top and
    // bottom in stacked. A pair with the same code twice checks that a repeated character forms an
    // unbroken line.
    uint8_t first, second;
  };
  // first to the left of second: the rows of the right edge meet the left edge.
  const Pair side_by_side[] = {{0xC9, 0xCD}, {0xCD, 0xBB}, {0xC8, 0xCD}, {0xCD, 0xBC},
                               {0xCD, 0xCD}, {0xC7, 0xC4}, {0xC4, 0xB6}, {0xC4, 0xC4}};
  // first above second: the columns of the bottom row meet the top row.
  const Pair stacked[] = {{0xC9, 0xBA}, {0xBB, 0xBA}, {0xBA, 0xC8}, {0xBA, 0xBC}, {0xBA, 0xBA},
                          {0xBA, 0xC7}, {0xC7, 0xBA}, {0xBA, 0xB6}, {0xB6, 0xBA}};
  for (const NamedFont& f : kFonts) {
    const Font& font = f.get();
    for (const Pair& p : side_by_side) {
      // In the 8x8 font 0xC9 reaches its right edge in rows 2 and 4, and 0xCD starts in the same
      // rows. Two empty sets would also be equal, so it is BoxCharactersReachExactlyTheirEdges
      // that shows the strokes get to the edge at all.
      EXPECT_EQ(RowsWithColumn(font, p.first, 7), RowsWithColumn(font, p.second, 0))
          << "font " << f.name << ", 0x" << std::hex << int{p.first} << " beside 0x"
          << int{p.second};
    }
    for (const Pair& p : stacked) {
      // Comparing whole rows checks all eight columns at once: the bottom row of 0xC9 and the top
      // row of 0xBA are both "..##.##.", or 0x36.
      EXPECT_EQ(font.RowBits(p.first, font.height - 1), font.RowBits(p.second, 0))
          << "font " << f.name << ", 0x" << std::hex << int{p.first} << " above 0x"
          << int{p.second};
    }
  }
}

// --- Every printed character has ink; the blank codes have none. -----------

TEST(FontTest, PrintableAsciiGlyphsHaveInk) {
  for (const NamedFont& f : kFonts) {
    const Font& font = f.get();
    for (int code = 0x21; code <= 0x7E; ++code) {
      // The rows are ORed together, so the result is zero only if the glyph has no pixel in any
      // row.
      int ink = 0;
      for (int row = 0; row < font.height; ++row)
        ink |= font.RowBits(static_cast<uint8_t>(code), row);
      EXPECT_NE(ink, 0) << "font " << f.name << ", '" << static_cast<char>(code) << "'";
    }
  }
}

TEST(FontTest, BlankCodesAreEmpty) {
  for (const NamedFont& f : kFonts) {
    const Font& font = f.get();
    // These are the three codes that EveryOtherCodeHasInk leaves out, so the two tests together
    // cover all 256. A code moved out of one must be moved into the other.
    for (uint8_t code : {uint8_t{0x00}, uint8_t{0x20}, uint8_t{0xFF}}) {
      for (int row = 0; row < font.height; ++row) {
        EXPECT_EQ(font.RowBits(code, row), 0) << "font " << f.name << ", code " << int{code};
      }
    }
  }
}

TEST(FontTest, EveryOtherCodeHasInk) {
  for (const NamedFont& f : kFonts) {
    const Font& font = f.get();
    // The bounds leave out 0x00 and 0xFF, and the check below skips 0x20. The counter is an int,
    // as in the other loops over codes, and is narrowed only for the RowBits call.
    for (int code = 1; code < 0xFF; ++code) {
      if (code == 0x20) continue;
      int ink = 0;
      for (int row = 0; row < font.height; ++row)
        ink |= font.RowBits(static_cast<uint8_t>(code), row);
      EXPECT_NE(ink, 0) << "font " << f.name << ", code 0x" << std::hex << code;
    }
  }
}

// --- Text mode's ninth column. ----------------------------------------------

TEST(FontTest, TextModeNinthColumnContinuesOnlyLineDrawing) {
  struct Case {
    uint8_t code;
    int row;
    uint16_t bits;  // 9 pixels, bit 8 leftmost
  };
  // The eight font pixels move up one bit and the ninth takes bit 0. A full row 0xFF becomes 0x1FF
  // for 0xC4, which repeats its last pixel, but 0x1FE for '_'. Row 0 of 0xB1 is 0x55: its last
  // pixel is set, yet the result is 0x0AA because the code is below 0xC0.
  const Case cases[] = {
      {0xC4, 7, 0x1FF},                     // ─ runs on into the ninth column
      {0xDB, 0, 0x1FF},                     // █
      {0xDB, 15, 0x1FF}, {0xC0, 7, 0x03F},  // └, the first code of the range
      {0xDF, 0, 0x1FF},                     // ▀, the last
      {0xDF, 7, 0x000},  {0xCD, 6, 0x000},  // ═ between its strokes
      {'A', 7, 0x1FC},                      // letters keep a blank ninth column
      {'_', 13, 0x1FE},                     // even when they reach the eighth
      {0xB1, 0, 0x0AA},                     // ▒ lies outside the range
      {0xB1, 1, 0x154},
  };
  for (const Case& c : cases) {
    // std::hex stays in force on the stream, so std::dec is needed to print the row in decimal.
    EXPECT_EQ(TextModeRowBits(c.code, c.row), c.bits)
        << "code 0x" << std::hex << int{c.code} << ", row " << std::dec << c.row;
  }
}

// The VGA draws some glyphs anew for the 9-dot cell: M is 8 dots wide there,
// where the 8-dot M with a blank ninth column would be 7.
TEST(FontTest, TextModeUsesTheNineDotGlyphs) {
  const char* const m_art[16] = {
      ".........", ".........", "##....##.", "###..###.", "########.", "########.", "##.##.##.", "##....##.",
      "##....##.", "##....##.", "##....##.", "##....##.", ".........", ".........", ".........", ".........",
  };
  for (int row = 0; row < 16; ++row) {
    std::string line;
    // Starts at bit 8, since a text mode row has nine pixels.
    for (int bit = 8; bit >= 0; --bit) line += (TextModeRowBits('M', row) >> bit) & 1 ? '#' : '.';
    EXPECT_EQ(line, m_art[row]) << "row " << row;
  }
  // Codes the VGA keeps from the 8-dot set follow the ninth-column rule.
  for (const uint8_t code : {uint8_t{'A'}, uint8_t{'i'}, uint8_t{'l'}, uint8_t{0xC4}, uint8_t{0xB0}}) {
    for (int row = 0; row < 16; ++row) {
      const uint8_t bits8 = Font8x16().RowBits(code, row);
      // The ninth pixel copies the eighth, and only for codes 0xC0 to 0xDF. Of the codes in this
      // loop just 0xC4 is in that range; 0xB0 lies below it and keeps a blank ninth column like
      // the letters.
      const uint16_t ninth = code >= 0xC0 && code <= 0xDF && (bits8 & 1) ? 1 : 0;
      // The shift is done in int, so the leftmost pixel isn't lost. Row 7 of 'A' is 0xFE in the
      // 8x16 font and must come out as 0x1FC.
      EXPECT_EQ(TextModeRowBits(code, row), (bits8 << 1) | ninth) << "code 0x" << std::hex << int{code};
    }
  }
}

TEST(FontTest, TextModeFullBlockFillsTheNineBySixteenCell) {
  for (int row = 0; row < 16; ++row) EXPECT_EQ(TextModeRowBits(0xDB, row), 0x1FF) << "row " << row;
}

// --- Code page 437 <-> Unicode. ---------------------------------------------

TEST(Cp437Test, UnicodeOfCodes) {
  struct Case {
    uint8_t code;
    char32_t ch;
  };
  // Codes below 0x20 stand for their pictures, not for control characters: 0x0D is a note, not a
  // carriage return. 0x00 gives the same space as 0x20, so it can't be recovered on the way back,
  // while 0xFF gives U+00A0 and stays distinct from both.
  const Case cases[] = {{0x00, U' '},   {0x01, 0x263A}, {0x0D, 0x266A}, {0x1F, 0x25BC},
                        {'A', U'A'},    {0x7F, 0x2302}, {0x80, 0x00C7}, {0xB1, 0x2592},
                        {0xC9, 0x2554}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFF, 0x00A0}};
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeOfCp437(c.code), c.ch) << "code 0x" << std::hex << int{c.code};
  }
}

TEST(Cp437Test, BoxAndShadeCharactersRoundTrip) {
  // The same ten characters in the same order as the bytes below. Each takes three bytes in UTF-8
  // and one in the code page.
  const std::string utf8 = "╔╗╚╝═║╟─╢▒";
  const std::string cp437 = "\xC9\xBB\xC8\xBC\xCD\xBA\xC7\xC4\xB6\xB1";
  EXPECT_EQ(Cp437FromUtf8(utf8), cp437);
  EXPECT_EQ(Utf8FromCp437(cp437), utf8);
}

TEST(Cp437Test, EveryCodeRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    // The count and character constructor keeps code 0 as a string of one byte; a C string made
    // from it would be empty.
    const std::string byte(1, static_cast<char>(code));
    // Code 0 shows, and so converts, as a blank.
    const std::string expected = code == 0 ? std::string(" ") : byte;
    EXPECT_EQ(Cp437FromUtf8(Utf8FromCp437(byte)), expected) << "code " << code;
  }
  // Converts the codes again as one string, which also checks that each character ends where the
  // next begins. Code 0 is left out because it would come back as a blank.
  std::string all;
  for (int code = 1; code < 256; ++code) all += static_cast<char>(code);
  EXPECT_EQ(Cp437FromUtf8(Utf8FromCp437(all)), all);
}

TEST(Cp437Test, AsciiAndControlCharactersPassThrough) {
  // The zero byte is appended separately because inside the literal it would end the string. It
  // must come through as code 0, not as a blank or a terminator.
  const std::string text = std::string("Hello, [world].*:>'()-?\r\n\t\x1b") + '\0';
  EXPECT_EQ(Cp437FromUtf8(text), text);
  // The way back is checked on printable text only, because control codes have pictures in the
  // code page.
  EXPECT_EQ(Utf8FromCp437("Hello, [world].*:>'()-?"), "Hello, [world].*:>'()-?");
}

TEST(Cp437Test, MissingAndMalformedCharactersBecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
  };
  // A well-formed character without a code gives one '?', however many bytes it has. In malformed
  // input, a lead and the continuation bytes that validly follow it share one '?', and decoding
  // resumes at the byte that didn't fit. So E2 95 before X gives "?X", but E0 80 AF gives three:
  // 80 may not follow E0, which leaves 80 and AF as strays.
  const Case cases[] = {
      {"not in the code page", "a€b", "a?b"},
      {"four-byte character", "\xF0\x9F\x98\x80", "?"},
      {"replacement character", "\xEF\xBF\xBD", "?"},
      {"stray continuation", "\x80x", "?x"},
      {"lead at the end", "a\xC3", "a?"},
      {"lead before ASCII", "\xC3(", "?("},
      {"truncated at the end", "\xE2\x95", "?"},
      {"truncated before ASCII", "\xE2\x95X\xE2\x95\x90", "?X\xCD"},
      {"overlong two-byte", "\xC0\xAF", "??"},
      {"overlong three-byte", "\xE0\x80\xAF", "???"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"invalid bytes", "\xFF\xFE", "??"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437FromUtf8(c.utf8), c.cp437) << c.name;
  }
}

}  // namespace
}  // namespace glimpt

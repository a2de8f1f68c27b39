// The rendered picture, its scaling into the window, and the shot: and text:
// dumps.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/cp437.h"
#include "display/display.h"
#include "display/font.h"
#include "display/frame.h"
#include "runner/host_error.h"
#include "runner/letterbox.h"
#include "runner/png_dump.h"
#include "runner/text_dump.h"
#include "test_support.h"

namespace glimpt {
namespace {

using testing::TempDir;

// The sixteen colours of the EGA and VGA defaults as a screen shows them
// (6-bit levels 0, 21, 42, 63 are 0x00, 0x55, 0xAA, 0xFF).
constexpr uint32_t kDefaultColour[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Pixels lie row by row without padding, so the index is y * width + x. There is no range check: x
// and y must lie inside the frame.
uint32_t PixelAt(const Frame& f, int x, int y) { return f.pixels[static_cast<size_t>(y) * f.width + x]; }

// The glyph's pixels, as '#' and '.' rows, read back from a rendered cell.
std::string CellPicture(const Frame& f, int x0, int y0, int pixel_width, uint32_t fg) {
  std::string out;
  for (int row = 0; row < kTextCellHeight; ++row) {
    // Takes one sample per glyph column, so pixel_width is 1 for 80 columns and 2 for 40. Whatever
    // is not exactly fg becomes '.', which means the background colour needs its own check.
    for (int col = 0; col < kTextCellWidth; ++col) out += PixelAt(f, x0 + col * pixel_width, y0 + row) == fg ? '#' : '.';
    out += '\n';
  }
  return out;
}

std::string ExpectedCell(uint8_t code) {
  std::string out;
  for (int row = 0; row < kTextCellHeight; ++row) {
    const uint16_t bits = TextModeRowBits(code, row);
    // Bit 8 is the leftmost of the nine columns and bit 0 the rightmost: column 0 shifts by 8,
    // column 8 by 0. A row of 0x1FF therefore gives nine '#'.
    for (int col = 0; col < kTextCellWidth; ++col) out += (bits >> (8 - col)) & 1 ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(RenderFrame, TextModeDrawsNineBySixteenCellsInTheirColours) {
  Display d;
  d.SetColor(14, 1);
  d.Locate(3, 5);
  d.PrintText("A\xC4", false);  // a letter, and a line character that reaches the ninth column
  Frame f;
  RenderFrame(d, f);
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 400);
  // Locate counts rows and columns from 1, so row 3, column 5 starts at pixel x = 4 * 9 = 36, y =
  // 2 * 16 = 32.
  const int x0 = 4 * 9, y0 = 2 * 16;
  const uint32_t fg = kDefaultColour[14], bg = kDefaultColour[1];
  EXPECT_EQ(CellPicture(f, x0, y0, 1, fg), ExpectedCell('A'));
  EXPECT_EQ(CellPicture(f, x0 + 9, y0, 1, fg), ExpectedCell(0xC4));
  EXPECT_EQ(PixelAt(f, x0, y0), bg) << "cell background";
  EXPECT_EQ(PixelAt(f, 0, 0), kDefaultColour[0]) << "untouched cells keep the black background";
  // The horizontal line runs on through the ninth column into the next cell.
  EXPECT_NE(CellPicture(f, x0 + 9, y0, 1, fg).find("#########"), std::string::npos);
}

TEST(RenderFrame, BlinkingForegroundShowsItsColourWithoutBlink) {
  Display d;
  // Adding 16 to a foreground colour asks for blink. The picture must show plain colour 12, not a
  // colour 28.
  d.SetColor(16 + 12, 0);
  d.PrintText("\xDB", false);  // a full block
  Frame f;
  RenderFrame(d, f);
  // The full block fills its cell, so a pixel inside the first 9x16 cell is foreground.
  EXPECT_EQ(PixelAt(f, 3, 5), kDefaultColour[12]);
}

TEST(RenderFrame, FortyColumnTextIsDrawnTwiceAsWide) {
  Display d;
  d.SetTextSize(40, 25);
  d.SetColor(15, 0);
  d.Locate(1, 40);
  d.PrintText("W", false);
  Frame f;
  RenderFrame(d, f);
  ASSERT_EQ(f.width, 720);
  // Forty columns share the 720 pixels, 18 each. Column 40 starts at 39 * 18 = 702 and ends
  // exactly at the right edge.
  const int x0 = 39 * 18;
  EXPECT_EQ(CellPicture(f, x0, 0, 2, kDefaultColour[15]), ExpectedCell('W'));
  for (int y = 0; y < 16; ++y) {
    // CellPicture looked only at the first pixel of each doubled pair, so the second is compared
    // here.
    for (int x = 0; x < 18; x += 2) EXPECT_EQ(PixelAt(f, x0 + x, y), PixelAt(f, x0 + x + 1, y)) << x << "," << y;
  }
}

TEST(RenderFrame, GraphicsModesShowTheShownPageThroughThePalette) {
  struct Case {
    DisplayMode mode;
    int attr;
    uint32_t shown;
  };
  const Case cases[] = {
      {DisplayMode::Vga320x200x256, 44, 0xFFFF00},  // the 256-colour default's yellow
      {DisplayMode::Vga640x480x16, 9, 0x5555FF},
      {DisplayMode::Ega640x200x16, 4, 0xAA0000},
      {DisplayMode::Ega320x200x16, 15, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    Display d;
    d.SetMode(c.mode);
    d.PlotPoint({7, 5}, c.attr);
    Frame f;
    RenderFrame(d, f);
    // The frame has the mode's own size; fitting it to a window is left to ScaleFrame and
    // LetterboxRect.
    EXPECT_EQ(f.width, d.info().width) << ModeName(c.mode);
    EXPECT_EQ(f.height, d.info().height) << ModeName(c.mode);
    EXPECT_EQ(PixelAt(f, 7, 5), c.shown) << ModeName(c.mode);
    EXPECT_EQ(PixelAt(f, 8, 5), kDefaultColour[0]) << ModeName(c.mode);
  }
}

// A canvas's order: every pixel the XRGB one's bytes as R, G, B, 0xFF, drawn
// whole, then again in part after a change, in graphics and in text mode.
TEST(RenderFrame, RgbaOrderIsTheXrgbPictureInTheCanvasBytes) {
  // Swaps red and blue, keeps green and sets the top byte to 0xFF: 0xAA5500 becomes 0xFF0055AA,
  // which a little-endian machine stores as AA 55 00 FF.
  const auto rgba = [](uint32_t xrgb) {
    return 0xFF000000u | ((xrgb & 0xFFu) << 16) | (xrgb & 0xFF00u) | ((xrgb >> 16) & 0xFFu);
  };
  for (const DisplayMode mode : {DisplayMode::Vga320x200x256, DisplayMode::Vga640x480x16, DisplayMode::Text80x25}) {
    Display d;
    d.SetMode(mode);
    if (IsGraphics(mode)) {
      // The remainders keep the points inside 300x190, which fits the smaller 320x200 mode as
      // well.
      for (int i = 0; i < 200; ++i) d.PlotPoint({(i * 37) % 300, (i * 11) % 190}, i % 256);
    } else {
      d.SetColor(14, 1);
      d.PrintText("Glimpt", true);
    }
    Frame xrgb, ordered;
    ordered.order = PixelOrder::Rgba;
    RenderFrame(d, xrgb);
    RenderFrame(d, ordered);
    // Both frames now hold the whole picture. Forgetting the changes here makes the next changes()
    // describe only what is drawn below, so the partial redraw is really partial.
    d.ForgetChanges();
    if (IsGraphics(mode)) {
      d.PlotPoint({5, 6}, 3);
    } else {
      d.SetColor(4, 2);
      d.PrintText("10", false);
    }
    // A partial redraw builds on the pixels already in the frame, so each frame must have been
    // drawn whole before this.
    RenderFrameArea(d, xrgb, FrameAreaOf(d, d.changes()));
    RenderFrameArea(d, ordered, FrameAreaOf(d, d.changes()));
    ASSERT_EQ(ordered.pixels.size(), xrgb.pixels.size()) << ModeName(mode);
    for (size_t i = 0; i < xrgb.pixels.size(); ++i) {
      // ASSERT stops at the first wrong pixel; a 640x480 frame could otherwise report 307200
      // failures.
      ASSERT_EQ(ordered.pixels[i], rgba(xrgb.pixels[i])) << ModeName(mode) << " at " << i;
    }
  }
}

TEST(RenderFrame, TheShownPageNotTheDrawingPage) {
  Display d;
  // The page arguments are the drawing page, then the shown page: this draws on 1 while 0 is
  // shown.
  d.SetPages(DisplayMode::Ega640x350x16, 1, 0);
  d.PlotPoint({1, 1}, 12);
  Frame f;
  RenderFrame(d, f);
  EXPECT_EQ(PixelAt(f, 1, 1), kDefaultColour[0]) << "drawn on the hidden page";
  // Selecting the same mode again must keep the contents of page 1, or the point plotted above
  // would be lost.
  d.SetPages(DisplayMode::Ega640x350x16, 1, 1);
  RenderFrame(d, f);
  EXPECT_EQ(PixelAt(f, 1, 1), kDefaultColour[12]);
}

// A target pixel x takes source column floor((2x + 1) * 3 / (2 * width)), and rows work alike. At
// width 5 the centres fall at 0.3, 0.9, 1.5, 2.1 and 2.7, giving columns 0, 0, 1, 2, 2.
TEST(ScaleFrame, NearestNeighbourUnderEachPixelCentre) {
  Frame f{3, 2, {1, 2, 3, 4, 5, 6}};
  struct Case {
    int width, height;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {3, 2, {1, 2, 3, 4, 5, 6}},
      {6, 2, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}},
      {12, 1, {4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6}},  // one row: the centre lies in the second
      {5, 4, {1, 1, 2, 3, 3, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6}},
      {2, 1, {4, 6}},
  };
  for (const Case& c : cases) {
    // One extra element holding 99 stands behind the picture to catch a write past its end.
    std::vector<uint32_t> out(static_cast<size_t>(c.width) * c.height + 1, 99);
    ScaleFrame(f, out.data(), c.width, c.height, c.width);
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1), c.expected) << c.width << "x" << c.height;
    EXPECT_EQ(out.back(), 99u) << "nothing written past the picture";
  }
  // A pitch wider than the picture leaves the gaps alone.
  std::vector<uint32_t> padded(8, 0);
  // The pitch counts pixels, not bytes: the second row starts at index 4, and indices 3 and 7 keep
  // their zeros.
  ScaleFrame(f, padded.data(), 3, 2, 4);
  EXPECT_EQ(padded, (std::vector<uint32_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

TEST(LetterboxRect, FourToThreeCentred) {
  struct Case {
    int w, h;
    PictureRect expected;
  };
  // The tighter side sets the size. At 1920x1080 the height allows 1080 * 4 / 3 = 1440 columns,
  // leaving 240 on each side; at 800x800 the width allows 600 rows, leaving 100 above and below.
  // At 641x480 the one spare column halves to 0, so the picture stays at the left edge.
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {800, 800, {0, 100, 800, 600}},
      {641, 480, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    const PictureRect r = LetterboxRect(c.w, c.h);
    EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.width, c.expected.width) << c.w << "x" << c.h;
    EXPECT_EQ(r.height, c.expected.height) << c.w << "x" << c.h;
  }
}

TEST(TextDump, EveryRowAsWideAsTheScreenInUtf8) {
  Display d;
  d.Locate(1, 1);
  d.PrintText("\xC9\xCD\xBB", false);
  d.Locate(25, 79);
  d.PrintText("z", false);
  const std::string text = TextScreenText(d);
  std::vector<std::string> lines;
  size_t begin = 0;
  // Only text closed by a line end becomes a line. Afterwards begin stands just past the last line
  // end, so it equals the text's size only if nothing follows.
  for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(text.substr(begin, end - begin));
  }
  EXPECT_EQ(begin, text.size()) << "the text ends with a line end";
  ASSERT_EQ(lines.size(), 25u);
  // Width is counted in characters, not bytes: the three box characters take three UTF-8 bytes
  // each, so this line has 86 bytes for 80 columns.
  EXPECT_EQ(lines[0], "╔═╗" + std::string(77, ' '));
  EXPECT_EQ(lines[1], std::string(80, ' '));
  // The blank after the "z" in column 79 is kept, since trailing spaces are not trimmed.
  EXPECT_EQ(lines[24], std::string(78, ' ') + "z ");

  d.SetTextSize(40, 25);
  d.PrintText("ab", false);
  const std::string narrow = TextScreenText(d);
  // The new size starts with an empty screen and the cursor at the top left, and a line is now 40
  // characters and its line end.
  EXPECT_EQ(narrow.substr(0, 41), "ab" + std::string(38, ' ') + "\n");
}

TEST(TextDump, GraphicsModesDumpTheirTextGrid) {
  Display d;
  d.SetMode(DisplayMode::Vga640x480x16);
  d.Locate(30, 1);
  d.PrintText("12:00:00", false);
  const std::string text = TextScreenText(d);
  // Thirty rows of 80 characters and a line end each. All of it is ASCII, so bytes and columns
  // agree and row 30 starts at 29 * 81.
  EXPECT_EQ(text.size(), 30u * 81u);
  EXPECT_EQ(text.substr(29 * 81, 8), "12:00:00");
}

TEST(TextDump, UnwritableFileIsAHostError) {
  Display d;
  EXPECT_THROW(WriteTextDump(d, "/nonexistent-dir/x.txt"), HostError);
  EXPECT_THROW(WritePngScreenshot(d, "/nonexistent-dir/x.png"), HostError);
}

// Reads a PNG through libpng's simplified interface, either as palette indices with their colour
// map or as plain RGB. If the file cannot be opened as a PNG, both vectors stay empty.
struct ReadPng {
  png_image image{};
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> colour_map;

  explicit ReadPng(const std::filesystem::path& file, bool as_indexed) {
    // libpng refuses the structure unless its version is set and the rest is zeroed before the
    // read begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return;
    if (as_indexed) {
      // The format has to be chosen between the begin and finish calls, because PNG_IMAGE_SIZE
      // computes the buffer size from it. The map has room for 256 entries of three bytes, the
      // most a PNG palette can hold.
      image.format = PNG_FORMAT_RGB_COLORMAP;
      colour_map.resize(256 * 3);
    } else {
      image.format = PNG_FORMAT_RGB;
    }
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the index arithmetic in the tests
    // relies on.
    png_image_finish_read(&image, nullptr, pixels.data(), 0, as_indexed ? colour_map.data() : nullptr);
  }
};

TEST(PngScreenshot, GraphicsModesAreIndexedByAttribute) {
  TempDir dir;
  struct Case {
    DisplayMode mode;
    int attr;
    unsigned entries;
    Rgb shown;
  };
  // The first colour follows from widening 6 bits to 8: 8 gives (8 << 2) | (8 >> 4) = 32, and 16
  // gives 64 | 1 = 65.
  const Case cases[] = {
      // 200 opens the default's dark, half-saturated ring: 6-bit (8, 8, 16).
      {DisplayMode::Vga320x200x256, 200, 256, {32, 32, 65}},
      {DisplayMode::Vga640x480x16, 9, 16, {0x55, 0x55, 0xFF}},
      {DisplayMode::Ega640x350x16, 14, 16, {0xFF, 0xFF, 0x55}},
  };
  for (const Case& c : cases) {
    Display d;
    d.SetMode(c.mode);
    d.PlotPoint({3, 2}, c.attr);
    const std::filesystem::path file = dir / (std::string(ModeName(c.mode)) + ".png");
    WritePngScreenshot(d, file);

    // The file's own palette and indices, as written.
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&header, file.c_str())) << ModeName(c.mode);
    EXPECT_TRUE(header.format & PNG_FORMAT_FLAG_COLORMAP) << ModeName(c.mode);
    EXPECT_EQ(header.colormap_entries, c.entries) << ModeName(c.mode);
    // No finish call follows this begin, so the reader's memory has to be released by hand.
    png_image_free(&header);

    ReadPng png(file, true);
    ASSERT_EQ(png.image.width, static_cast<unsigned>(d.info().width));
    ASSERT_EQ(png.image.height, static_cast<unsigned>(d.info().height));
    // One byte per pixel, so the point at (3, 2) lies two full rows and three bytes in.
    const uint8_t index = png.pixels[2 * png.image.width + 3];
    EXPECT_EQ(index, c.attr) << ModeName(c.mode);
    const Rgb want = c.shown;
    EXPECT_EQ(png.colour_map[index * 3 + 0], want.r) << ModeName(c.mode);
    EXPECT_EQ(png.colour_map[index * 3 + 1], want.g) << ModeName(c.mode);
    EXPECT_EQ(png.colour_map[index * 3 + 2], want.b) << ModeName(c.mode);
    EXPECT_EQ(png.pixels[0], 0) << ModeName(c.mode);
  }
}

TEST(PngScreenshot, PaletteIsTheColoursAsShown) {
  TempDir dir;
  Display d;
  d.SetMode(DisplayMode::Vga320x200x256);
  std::vector<int32_t> table(256, -1);
  // Red is the lowest part here, the reverse of the frame's 0xRRGGBB: 63 + 8192 + 65536 = 73791.
  table[5] = 63 + 256 * 32 + 65536 * 1;  // red 63, green 32, blue 1
  d.SetPaletteAll(table);
  d.PlotPoint({0, 0}, 5);
  WritePngScreenshot(d, dir / "p.png");
  ReadPng png(dir / "p.png", true);
  ASSERT_EQ(png.pixels[0], 5);
  // Entry 5 starts at byte 5 * 3 = 15. Repeating the top bits at the bottom takes 63 to the full
  // 255, where a shift alone would stop at 252.
  EXPECT_EQ(png.colour_map[15], 255);  // (63 << 2) | (63 >> 4)
  EXPECT_EQ(png.colour_map[16], 130);  // (32 << 2) | (32 >> 4)
  EXPECT_EQ(png.colour_map[17], 4);    // (1 << 2) | (1 >> 4)
}

TEST(PngScreenshot, TextModeIsTheRenderedCells) {
  TempDir dir;
  Display d;
  d.SetColor(10, 4);
  d.PrintText("\xDB", false);
  WritePngScreenshot(d, dir / "t.png");
  // Read as RGB, since the comparison is with rendered colours rather than attributes.
  ReadPng png(dir / "t.png", false);
  ASSERT_EQ(png.image.width, 720u);
  ASSERT_EQ(png.image.height, 400u);
  Frame f;
  RenderFrame(d, f);
  // The first two points lie in the block's cell, the second in its ninth and last column; (100,
  // 100) lies in an untouched cell.
  for (const auto& [x, y] : {std::pair{4, 6}, std::pair{8, 6}, std::pair{100, 100}}) {
    const size_t i = (static_cast<size_t>(y) * 720 + x) * 3;
    // Packs the three bytes as the frame's default XRGB order does, with a zero top byte.
    const uint32_t xrgb = (png.pixels[i] << 16) | (png.pixels[i + 1] << 8) | png.pixels[i + 2];
    EXPECT_EQ(xrgb, PixelAt(f, x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace glimpt

// Graphics modes in a terminal: where the 4:3 picture goes, the boxes that
// a change covers, the scaling, the symbols made only for cells that
// changed, and which way of sending pictures a terminal gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/frame.h"
#include "terminal/cell_grid.h"
#include "terminal/graphics_choice.h"
#include "terminal/picture_layout.h"
#include "terminal/symbol_picture.h"

namespace glimpt {
namespace {

TEST(TerminalPictures, ThePictureAtFourToThreeCentred) {
  // Cells twice as tall as wide: 40 rows are 80 cell widths, so 106 columns.
  EXPECT_EQ(PictureCells(120, 40, 1, 2), (CellBox{7, 0, 106, 40}));
  // A tall terminal: the width decides.
  EXPECT_EQ(PictureCells(80, 100, 1, 2), (CellBox{0, 35, 80, 30}));
  // Square cells (a terminal that reports 10 x 10 pixels).
  EXPECT_EQ(PictureCells(100, 30, 10, 10), (CellBox{30, 0, 40, 30}));
  EXPECT_TRUE(PictureCells(0, 30, 1, 2).empty());
}

TEST(TerminalPictures, ChangesBecomeBoxesOfCells) {
  PictureLayout layout;
  layout.cells = {0, 0, 100, 40};
  // A change of one pixel at (320, 240) of 640 x 480: its cell and one around.
  EXPECT_EQ(ChangedBoxes({{320, 240, 1, 1}}, 640, 480, layout), (std::vector<CellBox>{{49, 19, 3, 3}}));
  // Boxes that touch are one; boxes apart stay apart.
  EXPECT_EQ(ChangedBoxes({{0, 0, 8, 8}, {10, 0, 8, 8}}, 640, 480, layout).size(), 1u);
  EXPECT_EQ(ChangedBoxes({{0, 0, 8, 8}, {600, 440, 8, 8}}, 640, 480, layout).size(), 2u);
  // Many small ones: one box around them all.
  std::vector<PixelRect> scattered;
  for (int i = 0; i < 20; ++i) scattered.push_back({i * 32, (i % 2) * 400, 1, 1});
  const std::vector<CellBox> one = ChangedBoxes(scattered, 640, 480, layout);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].column, 0);
  EXPECT_GE(one[0].rows, 35);
  // Sixel bands: a box starts only on a row the layout allows.
  layout.row_step = 6;
  const std::vector<CellBox> band = ChangedBoxes({{0, 300, 4, 4}}, 640, 480, layout);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_EQ(band[0].row % 6, 0);
  EXPECT_LE(band[0].row, 300 * 40 / 480);
  EXPECT_GE(band[0].row + band[0].rows, 300 * 40 / 480 + 1);
}

TEST(TerminalPictures, GrowingTakesTheNearestPixelShrinkingAverages) {
  Frame frame;
  frame.width = 4;
  frame.height = 2;
  frame.pixels = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,  //
                  0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00};
  std::vector<uint32_t> out;
  ScalePicture(frame, 8, 4, {0, 0, 8, 4}, out);
  ASSERT_EQ(out.size(), 32u);
  EXPECT_EQ(out[0], 0xFF000000u);
  EXPECT_EQ(out[2], 0xFFFFFFFFu);
  EXPECT_EQ(out[3], 0xFFFFFFFFu);
  EXPECT_EQ(out[3 * 8 + 0], 0xFFFF0000u);
  // A part only, from its own place.
  ScalePicture(frame, 8, 4, {4, 2, 2, 2}, out);
  EXPECT_EQ(out, (std::vector<uint32_t>{0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}));
  // Halved: each output pixel the mean of four.
  ScalePicture(frame, 2, 1, {0, 0, 2, 1}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], 0xFFBF4040u);  // (0 + 255 + 255 + 255) / 4 red, 255 / 4 green and blue, rounded
  EXPECT_EQ(out[1], 0xFF00BF40u);
}

TEST(TerminalPictures, SymbolsAreMadeOnlyForCellsThatChangedAndFlatCellsWithoutChafa) {
  Frame frame;
  frame.width = 64;
  frame.height = 48;
  frame.pixels.assign(64 * 48, 0x000000);
  PictureLayout layout;
  layout.cells = {2, 1, 8, 6};  // one cell for 8 x 8 pixels of the frame
  int asked = 0;
  SymbolPicture picture([&](const std::vector<uint32_t>& pixels, int count, std::vector<TerminalCell>& cells) {
    EXPECT_EQ(pixels.size(), static_cast<size_t>(count) * 64);
    asked += count;
    cells.assign(count, TerminalCell{U'X', 0xFFFFFF, 0, false, false});
  });
  CellGrid grid;
  grid.Reset(12, 8);
  picture.Reset(layout);
  const std::vector<CellBox> all = {{0, 0, 8, 6}};
  EXPECT_EQ(picture.Update(frame, all, grid), 48);
  EXPECT_EQ(asked, 0);  // all black: blanks, no symbols
  EXPECT_EQ(grid.At(1, 2).character, U' ');
  EXPECT_FALSE(grid.At(1, 2).plain);
  EXPECT_TRUE(grid.At(0, 2).plain);
  // One pixel changes: one cell is made, by chafa (it is no longer flat).
  frame.pixels[20 * 64 + 30] = 0xFFFFFF;
  EXPECT_EQ(picture.Update(frame, all, grid), 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(grid.At(1 + 2, 2 + 3).character, U'X');
  // Nothing changed: nothing made, however large the box.
  EXPECT_EQ(picture.Update(frame, all, grid), 0);
  // A whole cell in one colour again: a blank in it.
  for (int y = 16; y < 24; ++y) {
    for (int x = 24; x < 32; ++x) frame.pixels[y * 64 + x] = 0x00AA00;
  }
  EXPECT_EQ(picture.Update(frame, all, grid), 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(grid.At(1 + 2, 2 + 3).character, U' ');
  EXPECT_EQ(grid.At(1 + 2, 2 + 3).background, 0x00AA00u);
}

TEST(TerminalPictures, TheWayOfSendingPicturesATerminalGets) {
  EXPECT_TRUE(AttributesOfferSixel("\x1b[?63;1;2;4;6;9;15;22c"));
  EXPECT_TRUE(AttributesOfferSixel("\x1b[?62;4c"));
  EXPECT_FALSE(AttributesOfferSixel("\x1b[?1;2c"));
  EXPECT_FALSE(AttributesOfferSixel("\x1b[?64;1;2;6;9;15;18;21;22c"));
  EXPECT_FALSE(AttributesOfferSixel("\x1b[?62;44c"));
  EXPECT_FALSE(AttributesOfferSixel(""));

  EXPECT_TRUE(InsideMultiplexer("tmux-256color", false, false));
  EXPECT_TRUE(InsideMultiplexer("screen", false, false));
  EXPECT_TRUE(InsideMultiplexer("xterm-256color", true, false));
  EXPECT_FALSE(InsideMultiplexer("xterm-256color", false, false));

  TerminalFacts kitty{true, false, false, std::nullopt};
  TerminalFacts sixel_by_name{false, true, false, std::nullopt};
  TerminalFacts sixel_by_reply{false, false, false, true};
  TerminalFacts plain{false, false, false, false};
  // A multiplexer passes nothing on, whatever its environment says of the
  // terminal outside; its own reply counts.
  TerminalFacts tmux_in_kitty{true, false, true, false};
  TerminalFacts tmux_with_sixel{false, false, true, true};
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Auto, kitty), GraphicsKind::Kitty);
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Auto, sixel_by_name), GraphicsKind::Sixel);
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Auto, sixel_by_reply), GraphicsKind::Sixel);
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Auto, plain), GraphicsKind::Symbols);
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Auto, tmux_in_kitty), GraphicsKind::Symbols);
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Auto, tmux_with_sixel), GraphicsKind::Sixel);
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Sixel, plain), GraphicsKind::Sixel);
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Symbols, kitty), GraphicsKind::Symbols);
  EXPECT_EQ(ChooseGraphics(GraphicsChoice::Kitty, plain), GraphicsKind::Kitty);
  // The query is made only where it can tell more.
  EXPECT_FALSE(WorthAskingAttributes(GraphicsChoice::Auto, kitty));
  EXPECT_TRUE(WorthAskingAttributes(GraphicsChoice::Auto, plain));
  EXPECT_TRUE(WorthAskingAttributes(GraphicsChoice::Auto, tmux_in_kitty));
  EXPECT_FALSE(WorthAskingAttributes(GraphicsChoice::Symbols, plain));
}

}  // namespace
}  // namespace glimpt

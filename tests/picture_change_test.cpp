// The change tracking of the shown picture, as a property: after any drawing
// call, what changed on the picture lies inside what the display reports and
// inside the boxes the render gives, and drawing and rescaling only that
// gives the same picture as doing it all.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/failure.h"
#include "display/frame.h"
#include "display/scaler.h"

namespace glimpt {
namespace {

// The right and bottom edges are exclusive, so a rectangle of zero width or height holds no pixel,
// and any change checked against it fails.
bool Inside(int x, int y, PixelRect r) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }
bool InsideAny(int x, int y, const std::vector<PixelRect>& rects) {
  for (const PixelRect& r : rects) {
    if (Inside(x, y, r)) return true;
  }
  return false;
}

// One random service call, of the kinds the effects and the menu make.
void RandomCall(Display& d, std::mt19937& rng) {
  // Gives 0 to n - 1, and n must be positive because of the modulo. Taking the generator's raw
  // output avoids the standard distributions, whose results for a given seed differ between
  // libraries.
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int w = std::max(d.info().width, 1), h = std::max(d.info().height, 1);
  // Reaches from 20 pixels before the left and top edges to 19 past the last column and row, so
  // shapes also get cut off at the borders.
  const auto point = [&] { return PixelPoint{pick(w + 40) - 20, pick(h + 40) - 20}; };
  const int attr = pick(IsGraphics(d.mode()) ? d.info().attribute_count : 16);
  // Cases 0 to 5 take 6 draws in 40 and return. The other 34 fall through to the drawing below, so
  // pictures build up between mode changes.
  switch (pick(40)) {
    case 0: {
      constexpr DisplayMode kModes[] = {DisplayMode::Text80x25, DisplayMode::Ega320x200x16, DisplayMode::Ega640x350x16,
                                        DisplayMode::Vga320x200x256, DisplayMode::Vga640x480x16};
      d.SetMode(kModes[pick(5)]);
      return;
    }
    case 1:
      // The two pages are picked independently, so later drawing may go to a page that is not on
      // show.
      if (d.mode() == DisplayMode::Ega640x350x16) d.SetPages(d.mode(), pick(2), pick(2));
      return;
    case 2:
      if (pick(4) == 0) d.ClearScreen();
      return;
    case 3: {
      std::vector<int32_t> values(256, -1);
      // Changes at most three entries, fewer when an index repeats. A VGA value holds two parts of
      // 0 to 63, 16 bits apart.
      for (int i = 0; i < 3; ++i) values[pick(d.info().vga ? 256 : 16)] = d.info().vga ? pick(64) * 65536 + pick(64) : pick(64);
      if (IsGraphics(d.mode())) d.SetPaletteAll(values);
      return;
    }
    case 4:
      d.ResetPalette();
      return;
    case 5:
      if (IsGraphics(d.mode()) && !d.info().vga) d.SetColor(attr, pick(64));
      return;
    default: break;
  }
  if (!IsGraphics(d.mode())) {
    // The blinking cursor while a number is typed, at wherever the text goes.
    if (pick(3) == 0) d.SetTextCursorVisible(pick(2) == 0);
    d.Locate(1 + pick(d.text_rows()), 1 + pick(d.text_columns()));
    if (pick(4) == 0) return;  // the cursor alone moves
    d.SetColor(pick(32), pick(16));
    // Any byte value can come up, control codes included, and a run of up to 30 characters can
    // start near the end of a row.
    d.PrintText(std::string(1 + pick(30), static_cast<char>(pick(256))), pick(3) == 0);
    return;
  }
  switch (pick(7)) {
    case 0: d.PlotPoint(point(), attr); break;
    case 1:
    case 2: d.DrawLine(point(), point(), attr); break;
    case 3: d.DrawCircle(point(), pick(120), attr, std::nullopt, std::nullopt, std::nullopt); break;
    // Half of the fills use their own colour as the border, the rest a random one.
    case 4: d.FloodFill(point(), attr, pick(2) ? attr : pick(16)); break;
    case 5: d.DrawTurtle("TA" + std::to_string(pick(360)) + "U" + std::to_string(pick(50)) + "R" + std::to_string(pick(50))); break;
    case 6:
      d.Locate(1 + pick(d.text_rows()), 1 + pick(d.text_columns()));
      d.PrintText(std::string(1 + pick(10), static_cast<char>('A' + pick(26))), pick(4) == 0);
      break;
  }
}

TEST(PictureChange, TheRegionCoversEveryChangeAndScalingItEqualsScalingTheWhole) {
  std::mt19937 rng(14);
  Display d;
  Frame shown;           // the frame as the host keeps it, updated by region
  RenderFrame(d, shown);
  constexpr int kOutW = 500, kOutH = 375;  // a scale that blends on both axes
  std::vector<uint32_t> out(static_cast<size_t>(kOutW) * kOutH);
  SharpScaler scaler;
  ScaleSharp(shown.pixels.data(), shown.width, shown.height, shown.width, out.data(), kOutW, kOutH, kOutW);
  for (int call = 0; call < 1000; ++call) {
    try {
      RandomCall(d, rng);
    } catch (const Failure&) {
      // A refused call (a colour out of range for the mode) changes nothing.
    }
    Frame truth;
    RenderFrame(d, truth);
    const PixelRect area = FrameAreaOf(d, d.changes());
    d.ForgetChanges();
    if (truth.width != shown.width || truth.height != shown.height) {
      ASSERT_EQ(area, (PixelRect{0, 0, truth.width, truth.height})) << "a new size changes everything, call " << call;
    } else {
      for (int y = 0; y < truth.height; ++y) {
        for (int x = 0; x < truth.width; ++x) {
          const size_t i = static_cast<size_t>(y) * truth.width + x;
          if (truth.pixels[i] != shown.pixels[i]) {
            ASSERT_TRUE(Inside(x, y, area)) << "pixel " << x << "," << y << " changed outside the region, call " << call;
          }
        }
      }
    }
    const Frame before = shown;
    const FrameChanges drawn = RenderFrameArea(d, shown, area);
    ASSERT_EQ(shown.pixels, truth.pixels) << "call " << call;
    if (before.width == shown.width && before.height == shown.height) {
      for (int y = 0; y < truth.height; ++y) {
        for (int x = 0; x < truth.width; ++x) {
          const size_t i = static_cast<size_t>(y) * truth.width + x;
          if (before.pixels[i] != shown.pixels[i]) {
            ASSERT_TRUE(InsideAny(x, y, drawn.rects)) << "pixel " << x << "," << y << " not reported, call " << call;
            ASSERT_TRUE(InsideAny(x, y, drawn.tight)) << "pixel " << x << "," << y << " not in a tight box, call " << call;
          }
        }
      }
    }
    ASSERT_EQ(drawn.tight.size(), drawn.rects.size()) << "call " << call;
    for (size_t k = 0; k < drawn.rects.size(); ++k) {
      const PixelRect& r = drawn.rects[k];
      const PixelRect& t = drawn.tight[k];
      ASSERT_TRUE(!t.empty() && Inside(t.x, t.y, r) && Inside(t.x + t.w - 1, t.y + t.h - 1, r)) << "call " << call;
    }
    for (const PixelRect& r : drawn.rects) {
      ASSERT_TRUE(Inside(r.x, r.y, drawn.bounds) && Inside(r.x + r.w - 1, r.y + r.h - 1, drawn.bounds));
    }
    // Only the tight boxes scaled, as the window and the page scale them; one
    // scaler kept from call to call, as they keep it.
    for (const PixelRect& t : drawn.tight) {
      scaler.Configure(shown.width, shown.height, kOutW, kOutH);
      scaler.Scale(shown.pixels.data(), shown.width, out.data(), kOutW, t);
    }
    std::vector<uint32_t> whole(out.size());
    ScaleSharp(truth.pixels.data(), truth.width, truth.height, truth.width, whole.data(), kOutW, kOutH, kOutW);
    ASSERT_EQ(out, whole) << "call " << call;
  }
}

TEST(PictureChange, ACallThatShowsNothingNewReportsNothing) {
  Display d;
  d.SetMode(DisplayMode::Ega640x350x16);
  // Drawing goes to page 1 while page 0 stays on show.
  d.SetPages(DisplayMode::Ega640x350x16, 1, 0);
  d.ForgetChanges();
  // Drawing on the hidden page, setting the palette it already has.
  d.DrawLine({0, 0}, {639, 349}, 4);
  d.FloodFill({320, 100}, 2, 2);
  d.ResetPalette();
  EXPECT_TRUE(d.changes().empty());
  d.SetPages(DisplayMode::Ega640x350x16, 1, 1);
  EXPECT_TRUE(d.changes().whole);
  d.ForgetChanges();
  d.PlotPoint({10, 20}, 3);
  EXPECT_EQ(d.changes().area, (PixelRect{10, 20, 1, 1}));
  d.DrawLine({700, 30}, {-5, 31}, 3);
  // Nothing was forgotten since the point, so the area joins both shapes: row 20 from the point,
  // rows 30 and 31 from the line, which is cut to columns 0 to 639. That gives 12 rows of 640.
  EXPECT_EQ(d.changes().area, (PixelRect{0, 20, 640, 12}));
}

TEST(PictureChange, TextModeReportsCellsAndTheFrameTheirPixels) {
  Display d;
  d.ForgetChanges();
  d.Locate(3, 5);
  d.PrintText("ab", false);
  // Counted in cells from zero, so row 3, column 5 becomes x 4, y 2.
  EXPECT_EQ(d.changes().area, (PixelRect{4, 2, 2, 1}));
  // Cells are 9 by 16 pixels: 4 * 9 = 36, 2 * 16 = 32, and two cells are 18 wide.
  EXPECT_EQ(FrameAreaOf(d, d.changes()), (PixelRect{36, 32, 18, 16}));
  Frame f;
  RenderFrame(d, f);
  // The same characters again change no pixel.
  d.Locate(3, 5);
  d.PrintText("ab", false);
  // The area still holds the earlier cells, so the empty result comes from comparing pixels with
  // the frame.
  EXPECT_TRUE(RenderFrameArea(d, f, FrameAreaOf(d, d.changes())).empty());
  d.Locate(3, 6);
  d.PrintText("c", false);
  const FrameChanges one = RenderFrameArea(d, f, FrameAreaOf(d, d.changes()));
  // Only the second cell differs, at 5 * 9 = 45, although the area passed in also covers the
  // first.
  EXPECT_EQ(one.rects, (std::vector<PixelRect>{{45, 32, 9, 16}}));
}

TEST(PictureChange, ScatteredPixelsGiveSmallTilesAndAShapeStacksItsRows) {
  Display d;
  d.SetMode(DisplayMode::Vga320x200x256);
  Frame f;
  RenderFrame(d, f);
  d.PlotPoint({5, 5}, 1);
  d.PlotPoint({300, 190}, 2);
  for (int y = 40; y < 60; ++y) d.DrawLine({100, y}, {109, y}, 3);
  const FrameChanges c = RenderFrameArea(d, f, FrameAreaOf(d, d.changes()));
  const std::vector<PixelRect> want = {{4, 4, 4, 4}, {100, 40, 12, 20}, {300, 188, 4, 4}};
  EXPECT_EQ(c.rects, want);
  EXPECT_EQ(c.bounds, (PixelRect{4, 4, 300, 188}));
  // Within them, only the pixels that changed.
  const std::vector<PixelRect> tight = {{5, 5, 1, 1}, {100, 40, 10, 20}, {300, 190, 1, 1}};
  EXPECT_EQ(c.tight, tight);
}

}  // namespace
}  // namespace glimpt

// Ellipse outlines and their arcs: shapes, closure, clipping, the pixels an
// arc selects by angle, and the radius lines of a wedge.
#include "display/raster_ellipses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "display/raster_fill.h"
#include "display/raster_lines.h"
#include "page_art.h"

namespace glimpt {
namespace {

using namespace glimpt::testing;

constexpr double kPi = std::numbers::pi;

// Draws the ellipse centred on a page with at least one blank pixel round it.
Page CentredEllipse(double rx, double ry, int64_t* pixels = nullptr) {
  // Casting drops the fraction, so the 2 has to cover both a radius that rounds up and the blank
  // ring: rx 2.6 gives 4, the outline reaches 3 columns from the centre at most, and column 4
  // stays blank. The odd page size puts the centre at width / 2 and height / 2, which callers use
  // to find it again.
  const int half_w = static_cast<int>(rx) + 2;
  const int half_h = static_cast<int>(ry) + 2;
  Page page(2 * half_w + 1, 2 * half_h + 1);
  // The attribute is fixed at 1 on a page that starts out as 0, and the checks below rely on those
  // two values to tell outline from background.
  const int64_t n = DrawEllipsePixels(page, half_w, half_h, rx, ry, 1);
  if (pixels) *pixels = n;
  return page;
}

// Compares whole pages, margins included, so a stray pixel fails as surely as a missing one. The
// pictures must have the size CentredEllipse picks: radii 20 and 2.22 make a page of 45 by 9.
TEST(RasterEllipses, DrawsSmallShapes) {
  struct Case {
    const char* name;
    double rx, ry;
    std::string art;
  };
  const std::vector<Case> cases = {
      {"radius 0", 0, 0,
       Lines({".....",
              ".....",
              "..1..",
              ".....",
              "....."})},
      {"radius 1", 1, 1,
       Lines({".......",
              ".......",
              "..111..",
              "..1.1..",
              "..111..",
              ".......",
              "......."})},
      {"radius 2", 2, 2,
       Lines({".........",
              ".........",
              "...111...",
              "..1...1..",
              "..1...1..",
              "..1...1..",
              "...111...",
              ".........",
              "........."})},
      {"radius 1, aspect 213/256", 1, 213.0 / 256,
       Lines({".......",
              "...1...",
              "..1.1..",
              "...1...",
              "......."})},
      {"radius 2, aspect 187/256", 2, 2 * 187.0 / 256,
       Lines({".........",
              ".........",
              "..11111..",
              "..1...1..",
              "..11111..",
              ".........",
              "........."})},
      {"flat to a line", 3, 0.4,
       Lines({"...........",
              "...........",
              "..1111111..",
              "...........",
              "..........."})},
      {"thin to a line", 0.3, 2,
       Lines({".....",
              ".....",
              "..1..",
              "..1..",
              "..1..",
              "..1..",
              "..1..",
              ".....",
              "....."})},
      {"plane body: 41 wide, 5 high, with an inside", 20, 20 * 0.11111111f,
       Lines({".............................................",
              ".............................................",
              ".........111111111111111111111111111.........",
              "...111111...........................111111...",
              "..1.......................................1..",
              "...111111...........................111111...",
              ".........111111111111111111111111111.........",
              ".............................................",
              "............................................."})},
  };
  for (const Case& c : cases) {
    int64_t pixels = 0;
    const Page page = CentredEllipse(c.rx, c.ry, &pixels);
    EXPECT_EQ(Art(page), c.art) << c.name;
    // The returned count goes up with each write while the page holds a pixel once, so the two
    // differ as soon as quadrants overlap where they meet on an axis, or the halves of a flat
    // ellipse fall on the same row.
    EXPECT_EQ(pixels, CountAttr(page, 1)) << c.name << ": a pixel was written twice";
  }
}

// The size of the box round the pixels drawn.
struct Extent {
  int width = 0;
  int height = 0;
};

// Takes every pixel that is not 0 as outline, so it has to run before a fill is painted on the
// page.
Extent OutlineExtent(const Page& page) {
  // The bounds start inverted, so the first pixel found sets all four. On a blank page they stay
  // that way and the result is negative, -width by -height, which cannot pass for a real size.
  int top = page.height, bottom = -1, left = page.width, right = -1;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.At(x, y) == 0) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  // Both bounds are inclusive, hence the 1: columns 2 to 4 are 3 wide.
  return {right - left + 1, bottom - top + 1};
}

// True when the pixels of attribute 1 form one 8-connected set.
bool EightConnected(const Page& page) {
  // One mark per pixel, in row order. A pixel is marked when it is pushed rather than when it is
  // popped, so several neighbours reaching it still count it once.
  std::vector<uint8_t> seen(page.pixels.size(), 0);
  std::vector<std::pair<int, int>> stack;
  // The break below leaves just the inner loop; the test for an empty stack ends the outer one, so
  // a single seed is pushed. A second seed would hide a gap, since two separate pieces would then
  // both be reached.
  for (int y = 0; y < page.height && stack.empty(); ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.At(x, y) == 1) {
        stack.emplace_back(x, y);
        seen[static_cast<size_t>(y) * page.width + x] = 1;
        break;
      }
    }
  }
  // Counts the seed, which the loop below does not. A blank page gives 0 here and 0 in the final
  // comparison, so it passes as connected.
  int64_t reached = static_cast<int64_t>(stack.size());
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        // Contains has to come first, as neighbours of a pixel at the edge may lie off the page.
        // The step of 0, 0 needs no case of its own: that pixel is already marked.
        if (!page.Contains(nx, ny) || page.At(nx, ny) != 1) continue;
        uint8_t& s = seen[static_cast<size_t>(ny) * page.width + nx];
        if (s) continue;
        s = 1;
        ++reached;
        stack.emplace_back(nx, ny);
      }
    }
  }
  return reached == CountAttr(page, 1);
}

// True when no pixel of the page's outer frame has the attribute.
bool FrameFree(const Page& page, uint8_t attr) {
  // Looking at the frame is enough to notice a leak: the ring round a centred outline is blank, so
  // a fill that gets out through a gap runs on to the page's edge.
  for (int x = 0; x < page.width; ++x) {
    if (page.At(x, 0) == attr || page.At(x, page.height - 1) == attr) return false;
  }
  for (int y = 0; y < page.height; ++y) {
    if (page.At(0, y) == attr || page.At(page.width - 1, y) == attr) return false;
  }
  return true;
}

// Sweeps radii in quarter pixels, where rounding changes the shape most often, and adds a few
// large ones. Each page goes through the same steps in order: count, symmetry and connection on
// the bare outline, and the fill last, because it changes the page.
TEST(RasterEllipses, OutlineIsClosedSymmetricAndHoldsAFill) {
  std::vector<double> radii;
  for (double r = 0; r <= 40; r += 0.25) radii.push_back(r);
  for (const double r : {55.5, 78.0, 99.9, 150.0, 300.0}) radii.push_back(r);
  const double aspects[] = {1.0, 213.0 / 256, 187.0 / 256, 107.0 / 256, 0.11111111, 0.4, 1.7, 3.3, 0.05};
  FillScratch scratch;
  for (const double r : radii) {
    for (const double aspect : aspects) {
      // The larger radius stays r whichever way the ellipse is stretched, which bounds the page
      // size: r 33 with aspect 3.3 gives rx 10 and ry 33, not a height of 109.
      const double rx = aspect <= 1 ? r : r / aspect;
      const double ry = aspect <= 1 ? r * aspect : r;
      const std::string context = "rx " + std::to_string(rx) + ", ry " + std::to_string(ry);
      int64_t pixels = 0;
      Page page = CentredEllipse(rx, ry, &pixels);
      const int cx = page.width / 2, cy = page.height / 2;
      ASSERT_EQ(pixels, CountAttr(page, 1)) << context << ": a pixel was written twice";
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          // The mirror column always lies on the page, because the width is 2 * cx + 1: column 0
          // pairs with the last one, and cx with itself.
          ASSERT_EQ(page.At(x, y), page.At(2 * cx - x, y)) << context << " at (" << x << ", " << y << ")";
          ASSERT_EQ(page.At(x, y), page.At(x, 2 * cy - y)) << context << " at (" << x << ", " << y << ")";
        }
      }
      // Joined by corners is closed enough, since the fill moves in four directions and cannot
      // slip through a diagonal step.
      ASSERT_TRUE(EightConnected(page)) << context << "\n" << Art(page);
      // Starts at the centre. Where the ellipse has collapsed to a line, the centre is itself a
      // border pixel and the fill paints nothing, which the check for a leak accepts.
      const int64_t filled = FloodFillPixels(page, cx, cy, 2, 1, scratch);
      ASSERT_TRUE(FrameFree(page, 2)) << context << ": the fill leaked\n" << Art(page);
      // Up to half a pixel a radius may round to 0 and leave a line or a dot with no inside. Above
      // that the centre must be open: radius 1 has exactly that one pixel inside.
      if (rx > 0.5 && ry > 0.5) {
        ASSERT_GT(filled, 0) << context << ": no inside to fill\n" << Art(page);
      }
    }
  }
}

TEST(RasterEllipses, OutlinesHaveTheSizesTheEffectsExpect) {
  struct Case {
    double r, aspect;
    Extent extent;
  };
  // Each size is twice the rounded radius plus the centre pixel. Radius 78 with aspect 107/256 has
  // a half height of 32.6, which rounds to 33 and gives 67 rows; 20 * 0.11111111 is 2.2, which
  // gives 5.
  const std::vector<Case> cases = {
      {10, 213.0 / 256, {21, 17}}, {20, 0.11111111, {41, 5}},   {20, 0.4, {41, 17}}, {78, 107.0 / 256, {157, 67}},
      {1, 1, {3, 3}},              {2, 1, {5, 5}},              {300, 1, {601, 601}}, {2, 187.0 / 256, {5, 3}},
  };
  for (const Case& c : cases) {
    const Page page = CentredEllipse(c.r, c.r * c.aspect);
    const Extent extent = OutlineExtent(page);
    EXPECT_EQ(extent.width, c.extent.width) << "radius " << c.r << ", aspect " << c.aspect;
    EXPECT_EQ(extent.height, c.extent.height) << "radius " << c.r << ", aspect " << c.aspect;
  }
}

// Draws each ellipse twice, on a small page that cuts it off and on a big one that holds it whole,
// and expects the small page to equal the matching window of the big one.
TEST(RasterEllipses, ClipsToTheVisiblePartOfTheWholeOutline) {
  // Large enough that nothing is clipped on the big page: centres from -100 to 120 with radii up
  // to 90 reach from -190 to 210, which shifted by 200 is 10 to 410, inside 424 columns and 418
  // rows.
  constexpr int kReach = 200;
  constexpr int kWidth = 24;
  constexpr int kHeight = 18;
  Page big(kWidth + 2 * kReach, kHeight + 2 * kReach);
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> radius(0, 90);
  std::uniform_int_distribution<int> centre(-100, 120);
  for (int i = 0; i < 500; ++i) {
    const double rx = radius(rng);
    // Every third shape is a true circle, which two independent random radii would hardly ever
    // give.
    const double ry = i % 3 == 0 ? rx : radius(rng);
    const int cx = centre(rng);
    const int cy = centre(rng);
    Page small(kWidth, kHeight);
    const int64_t pixels = DrawEllipsePixels(small, cx, cy, rx, ry, 1);
    DrawEllipsePixels(big, cx + kReach, cy + kReach, rx, ry, 1);
    const std::string context = "centre (" + std::to_string(cx) + ", " + std::to_string(cy) + "), rx " +
                                std::to_string(rx) + ", ry " + std::to_string(ry);
    ASSERT_EQ(Art(small), Art(Crop(big, kReach, kReach, kWidth, kHeight))) << context;
    // The count covers visible pixels only, not the length of the whole outline.
    ASSERT_EQ(pixels, CountAttr(small, 1)) << context;
    // Drawing the same outline again in 0 wipes it off, so the big page can serve all the rounds
    // without being cleared in full.
    DrawEllipsePixels(big, cx + kReach, cy + kReach, rx, ry, 0);
  }
}

// Asks for no particular picture in the table's cases, which hold infinite, NaN, negative and
// enormous values: the calls must return, and their counts must agree with what is on the page.
TEST(RasterEllipses, SurvivesExtremeArguments) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int64_t cx, cy;
    double rx, ry;
  };
  const std::vector<Case> cases = {
      {kMin, kMin, 10, 10}, {kMax, kMax, 1e30, 1e30}, {32, 24, kInf, 5},  {32, 24, kNaN, kNaN},
      {32, 24, -4, 3},      {kMax, 24, 1e12, 1e12},   {32, 24, 1e15, 1e15}, {-1000000, 24, 1000030, 20},
  };
  for (const Case& c : cases) {
    Page page(64, 48);
    const int64_t pixels = DrawEllipsePixels(page, c.cx, c.cy, c.rx, c.ry, 1);
    EXPECT_EQ(pixels, CountAttr(page, 1)) << c.cx << ", " << c.cy << ", " << c.rx << ", " << c.ry;
    // The arc on the same arguments, and with both radius lines, which
    // share the centre and meet the arc: shared pixels count per stroke.
    Page arc_page(64, 48);
    // Positive angles draw the arc alone, so its count must match exactly, unlike that of the
    // wedge below.
    const int64_t arc_pixels = DrawEllipseArcPixels(arc_page, c.cx, c.cy, c.rx, c.ry, 1, 0.5, 4.0);
    EXPECT_EQ(arc_pixels, CountAttr(arc_page, 1)) << "arc " << c.cx << ", " << c.cy << ", " << c.rx << ", " << c.ry;
    Page wedge_page(64, 48);
    const int64_t wedge_pixels = DrawEllipseArcPixels(wedge_page, c.cx, c.cy, c.rx, c.ry, 1, -0.5, -4.0);
    EXPECT_GE(wedge_pixels, CountAttr(wedge_page, 1)) << "wedge " << c.cx << ", " << c.cy;
  }
  // The visible edge of a huge circle is a clean column.
  Page page(64, 48);
  // The right edge lies at -1000000 + 1000030 = 30. At most 24 rows from the centre the circle
  // curves back by 24 * 24 / 2000060, about 0.0003 pixel, so every visible row rounds to column
  // 30.
  DrawEllipsePixels(page, -1000000, 24, 1000030, 1000030, 1);
  for (int y = 0; y < 48; ++y) EXPECT_EQ(page.At(30, y), 1) << "row " << y;
  EXPECT_EQ(CountAttr(page, 1), 48);
}

TEST(RasterArcs, DrawsTheWedgeWithBothRadiusLines) {
  Page page(15, 13);
  // A negative angle asks for the radius line at that end, and its absolute value is the angle.
  // Angles run counterclockwise from the right, although rows count downwards.
  DrawEllipseArcPixels(page, 7, 6, 5, 5, 1, -kPi / 3, -5 * kPi / 3);
  // From 60 degrees over the top, the left and the bottom to 300; the radius
  // lines run from the centre (7, 6) to the arc's last pixels, so the cut-out
  // facing right is closed off.
  EXPECT_EQ(Art(page), Lines({
                           "...............",
                           ".....11111.....",
                           "....1....1.....",
                           "...1....1......",
                           "..1.....1......",
                           "..1....1.......",
                           "..1....1.......",
                           "..1....1.......",
                           "..1.....1......",
                           "...1....1......",
                           "....1....1.....",
                           ".....11111.....",
                           "...............",
                       }));
}

// A radius line to an end on an axis runs along the axis to the outline,
// whatever the start: also where the end is a whole turn past the start, so
// that the axis pixel is the arc's first pixel as well as its last.
TEST(RasterArcs, RadiusLineToAnEndOnAnAxisIsStraight) {
  Page page(15, 13);
  DrawEllipseArcPixels(page, 7, 6, 5, 5, 1, 0, -2 * kPi);
  EXPECT_EQ(Art(page), Lines({
                           "...............",
                           ".....11111.....",
                           "....1.....1....",
                           "...1.......1...",
                           "..1.........1..",
                           "..1.........1..",
                           "..1....111111..",
                           "..1.........1..",
                           "..1.........1..",
                           "...1.......1...",
                           "....1.....1....",
                           ".....11111.....",
                           "...............",
                       }));
  struct Radii {
    int rx, ry;
  };
  struct Axis {
    double end;
    int du, dv;  // the axis pixel of the outline, in radii
  };
  // A quarter turn points up, which is dv -1 because rows grow downwards. The ends are negative to
  // ask for their radius line.
  const Axis axes[] = {{-kPi / 2, 0, -1}, {-kPi, -1, 0}, {-3 * kPi / 2, 0, 1}, {-2 * kPi, 1, 0}};
  for (const Radii r : {Radii{5, 5}, Radii{7, 4}, Radii{3, 9}}) {
    const int cx = r.rx + 2, cy = r.ry + 2;
    for (const Axis& axis : axes) {
      // Includes starts on an axis, one a hair above 0, and 0 and 2 pi themselves, where the arc
      // may be a whole turn or a single point. No start is negative, so the end's line is the only
      // one drawn.
      for (const double start : {0.0, 1e-300, 0.5, 2.0, kPi, 5.0, 2 * kPi}) {
        Page drawn(2 * cx + 1, 2 * cy + 1);
        DrawEllipseArcPixels(drawn, cx, cy, r.rx, r.ry, 1, start, axis.end);
        // The arc alone, and the line along the axis.
        Page expected(drawn.width, drawn.height);
        // Flipping the sign of the end keeps the arc and drops its radius line, which the next
        // call then draws on its own.
        DrawEllipseArcPixels(expected, cx, cy, r.rx, r.ry, 1, start, -axis.end);
        DrawLinePixels(expected, cx, cy, cx + axis.du * r.rx, cy + axis.dv * r.ry, 1);
        EXPECT_EQ(Art(drawn), Art(expected))
            << "radii " << r.rx << " x " << r.ry << ", from " << start << " to " << axis.end;
      }
    }
  }
}

TEST(RasterArcs, WedgeHoldsItsFill) {
  const double aspects[] = {1.0, 213.0 / 256, 187.0 / 256, 107.0 / 256};
  FillScratch scratch;
  for (int r = 5; r <= 30; ++r) {
    for (const double aspect : aspects) {
      const double ry = r * aspect;
      Page page(2 * r + 7, 2 * static_cast<int>(ry) + 7);
      const int cx = page.width / 2, cy = page.height / 2;
      // About 60 and 300 degrees, both negative, so the two radius lines close the arc into a
      // region a fill can be held in.
      DrawEllipseArcPixels(page, cx, cy, r, ry, 1, -1.0471976, -5.2359877);
      // Seeds one pixel left of the centre, because the centre belongs to both radius lines and a
      // fill started on the border paints nothing. Fill and border are the same attribute here, so
      // the count is what shows that something was painted.
      const int64_t filled = FloodFillPixels(page, cx - 1, cy, 1, 1, scratch);
      const std::string context = "radius " + std::to_string(r) + ", aspect " + std::to_string(aspect);
      EXPECT_GT(filled, 0) << context;
      EXPECT_TRUE(FrameFree(page, 1)) << context << ": the fill leaked\n" << Art(page);
      // The cut-out facing right stays empty.
      EXPECT_EQ(page.At(cx + r - 1, cy), 0) << context << "\n" << Art(page);
    }
  }
}

TEST(RasterArcs, SelectsOutlinePixelsByAngle) {
  struct Case {
    const char* name;
    double start, end;
    bool (*keep)(int dx, int dy);
  };
  // Both ends of an arc are included, so the tests on dx and dy let the axis pixels in. The right
  // half starts at 3 pi / 2 and ends at pi / 2: an end below the start means the arc runs on
  // through angle 0.
  const std::vector<Case> cases = {
      {"whole turn", 0, 2 * kPi, [](int, int) { return true; }},
      {"top right quadrant", 0, kPi / 2, [](int dx, int dy) { return dx >= 0 && dy <= 0; }},
      {"wrapping right half", 3 * kPi / 2, kPi / 2, [](int dx, int) { return dx >= 0; }},
      {"left half", kPi / 2, 3 * kPi / 2, [](int dx, int) { return dx <= 0; }},
  };
  for (const double aspect : {1.0, 0.4, 2.0}) {
    const double rx = 12, ry = 12 * aspect;
    const Page outline = CentredEllipse(rx, ry);
    const int cx = outline.width / 2, cy = outline.height / 2;
    for (const Case& c : cases) {
      Page page(outline.width, outline.height);
      const int64_t pixels = DrawEllipseArcPixels(page, cx, cy, rx, ry, 1, c.start, c.end);
      EXPECT_EQ(pixels, CountAttr(page, 1)) << c.name;
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          // Taking the full outline as the base also checks that an arc picks from the same pixels
          // as the whole ellipse and adds none of its own.
          const bool expected = outline.At(x, y) == 1 && c.keep(x - cx, y - cy);
          ASSERT_EQ(page.At(x, y) == 1, expected)
              << c.name << ", aspect " << aspect << ", at offset (" << x - cx << ", " << y - cy << ")";
        }
      }
    }
  }
}

// The arc's pixels straight from their definition: the outline pixels whose
// angle, with the ellipse scaled to a circle, is at most the sweep past the
// start; an end one or more whole turns past the start sweeps the whole
// turn, however the two angles round apart once reduced. The search for
// where an end ray meets the outline, and the quadrants taken whole, must
// give exactly these, also for end rays on an axis or across angle 0, radii
// of a pixel or two, flat ellipses and thin arcs.
TEST(RasterArcs, MatchesTheAngleDefinition) {
  // Drops the sign, which only asks for a radius line, and brings the angle into one turn: 3 pi
  // becomes pi, and 7.5 becomes about 1.217. Exactly 2 pi is kept and not turned into 0.
  const auto reduce = [](double a) {
    a = std::abs(a);
    return a > 2 * kPi ? std::fmod(a, 2 * kPi) : a;
  };
  const auto whole_turns = [](double start, double end) {
    const double turns = (std::abs(end) - std::abs(start)) / (2 * kPi);
    // The lower bound rules out equal angles, which are 0 turns apart and sweep nothing. The
    // tolerance absorbs rounding in s + 2 pi but is tight enough to tell 1e-12 to 2 pi - 1e-12
    // from a whole turn: that falls short by about 3.2e-13 of a turn.
    return turns > 0.5 && std::abs(turns - std::round(turns)) < 1e-13;
  };
  struct Radii {
    double rx, ry;
  };
  const std::vector<Radii> radii = {{0, 0}, {1, 1}, {2, 2}, {0, 3}, {4, 0}, {1, 2}, {2.6, 1.2}, {7, 7},
                                    {20, 20}, {23, 25}, {40, 9}, {9, 40}, {150, 150}, {61.5, 130}};
  std::vector<std::pair<double, double>> angles = {
      {0, kPi / 2},       {kPi / 2, kPi},         {kPi, 3 * kPi / 2},    {3 * kPi / 2, 2 * kPi},
      {kPi / 2, 0},       {3 * kPi / 2, kPi / 2}, {5.5, 2.0},            {0.6, 4.2},
      {6.2, 0.1},         {0.1, 6.2},             {1.0, 1.0 + 1e-3},     {2.0, 2.0 + 1e-7},
      {4.0, 4.0},         {kPi, kPi / 2 + 1e-9},  {1e-12, 2 * kPi - 1e-12}, {3 * kPi, 7.5},
      // A whole turn from s: reduced, s + 2 pi comes out a hair below s, on
      // it or a hair above it.
      {0.3, 0.3 + 2 * kPi}, {0.7, 0.7 + 2 * kPi}, {1.0, 1.0 + 2 * kPi}, {kPi / 2, kPi / 2 + 2 * kPi},
      {4.0, 4.0 + 2 * kPi}, {2.0, 2.0 + 4 * kPi},
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(0, 2 * kPi);
  for (int i = 0; i < 24; ++i) angles.emplace_back(angle(rng), angle(rng));
  for (const Radii& r : radii) {
    const Page outline = CentredEllipse(r.rx, r.ry);
    const int cx = outline.width / 2, cy = outline.height / 2;
    // A radius of 0 would zero one argument of atan2 below and lose the direction: with rx 0, the
    // top and bottom of the line would both come out at angle 0. A tiny positive value keeps them
    // at pi / 2 and 3 pi / 2.
    const double sx = std::max(r.rx, 1e-9), sy = std::max(r.ry, 1e-9);
    for (const auto& [start_angle, end_angle] : angles) {
      const double start = reduce(start_angle), end = reduce(end_angle);
      // The whole turn is decided from the angles as given, since once reduced a start and end a
      // turn apart look nearly equal and could sweep almost nothing. Otherwise an end below the
      // start wraps: 5.5 to 2.0 sweeps 2.0 - 5.5 + 2 pi, about 2.783.
      const double sweep = whole_turns(start_angle, end_angle) ? 2 * kPi
                           : start <= end                         ? end - start
                                                                  : end - start + 2 * kPi;
      Page page(outline.width, outline.height);
      const int64_t pixels = DrawEllipseArcPixels(page, cx, cy, r.rx, r.ry, 1, start_angle, end_angle);
      EXPECT_EQ(pixels, CountAttr(page, 1));
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          // Scales to a circle without dividing: (x / rx, y / ry) times rx * ry is (x * ry, y *
          // rx), which has the same angle. The minus sign turns rows that grow downwards into
          // angles that grow upwards.
          double a = std::atan2(-static_cast<double>(y - cy) * sx, static_cast<double>(x - cx) * sy);
          // atan2 gives -pi to pi, so the lower half is moved up by a turn. This also settles the
          // centre row: there the negated 0 makes atan2 return -pi on the left, which becomes pi.
          if (a < 0) a += 2 * kPi;
          // How far past the start the pixel lies, going counterclockwise. From 5.5 to 2.0, a
          // pixel at angle 1 is 1.783 past the start and within the sweep of 2.783, while one at
          // angle 3 is 3.783 past it and stays blank.
          const double progress = a >= start ? a - start : a - start + 2 * kPi;
          const bool expected = outline.At(x, y) == 1 && progress <= sweep;
          ASSERT_EQ(page.At(x, y) == 1, expected) << "radii " << r.rx << " x " << r.ry << ", angles " << start_angle
                                                  << " to " << end_angle << ", at offset (" << x - cx << ", "
                                                  << y - cy << ")";
        }
      }
    }
  }
}

TEST(RasterArcs, ClipsLikeTheWholeArc) {
  // Keeps the whole arc on the big page: centres from -30 to 50 with a radius of 25 reach columns
  // -55 to 75, or 5 to 135 of 140 once shifted.
  constexpr int kReach = 60;
  Page big(20 + 2 * kReach, 16 + 2 * kReach);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> centre(-30, 50);
  // Both signs occur, so the rounds mix plain arcs with one or two radius lines, and those lines
  // are checked for clipping as well.
  std::uniform_real_distribution<double> angle(-2 * kPi, 2 * kPi);
  for (int i = 0; i < 200; ++i) {
    const int cx = centre(rng), cy = centre(rng);
    const double start = angle(rng), end = angle(rng);
    Page small(20, 16);
    DrawEllipseArcPixels(small, cx, cy, 25, 14, 1, start, end);
    DrawEllipseArcPixels(big, cx + kReach, cy + kReach, 25, 14, 1, start, end);
    ASSERT_EQ(Art(small), Art(Crop(big, kReach, kReach, 20, 16)))
        << "centre (" << cx << ", " << cy << "), angles " << start << " to " << end;
    // Needs the same signed angles as the drawing call, otherwise radius lines would stay behind
    // and spoil the next round's comparison.
    DrawEllipseArcPixels(big, cx + kReach, cy + kReach, 25, 14, 0, start, end);
  }
}

}  // namespace
}  // namespace glimpt

/*
 * Checks the routines that draw lines, ellipses, arcs, flood fills and points straight into a
 * Page. Small shapes are compared with pictures written as text; larger and random ones with a
 * slow reference, or with the same shape drawn whole on a bigger page and cropped. Returned pixel
 * counts are compared with the pixels found on the page, which reveals pixels counted twice or
 * counted off the page. The random generators have fixed seeds, so a failing case comes back on
 * every run. The fill tests pass one FillScratch from call to call, because its reuse is part of
 * what they check.
 */
#include "display/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace glimpt {
namespace {

constexpr double kPi = std::numbers::pi;

// '.' for attribute 0, digits and letters for the others.
char Glyph(uint8_t attr) {
  // Attributes from 10 up become letters and repeat after 26: 10 and 36 are both 'a'. Two pages
  // can then look alike although they differ, so tests should keep to small attributes.
  if (attr == 0) return '.';
  if (attr < 10) return static_cast<char>('0' + attr);
  return static_cast<char>('a' + (attr - 10) % 26);
}

// The page as rows of glyphs, one line each.
std::string Art(const Page& page) {
  // Pages are compared as text so that a failure prints both pictures. Each row ends in a newline,
  // the last one too.
  std::string art;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) art += Glyph(page.At(x, y));
    art += '\n';
  }
  return art;
}

// Builds the expected text in the same form as Art, with a newline after every row.
std::string Lines(std::initializer_list<const char*> rows) {
  std::string art;
  for (const char* row : rows) art += std::string(row) + '\n';
  return art;
}

// A page from rows of glyphs ('.' is 0, a digit its value).
Page PageFromArt(std::initializer_list<const char*> rows) {
  // The first row sets the width, so there must be at least one row and all must be equally long.
  // Letters are not read back: 'a' would become 49, not 10.
  const std::vector<std::string> lines(rows.begin(), rows.end());
  Page page(static_cast<int>(lines.front().size()), static_cast<int>(lines.size()));
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const char c = lines[y][x];
      page.Set(x, y, c == '.' ? 0 : static_cast<uint8_t>(c - '0'));
    }
  }
  return page;
}

// The independent count that is held against a drawing routine's return value. A pixel written
// twice counts once here but twice there.
int64_t CountAttr(const Page& page, uint8_t attr) {
  int64_t n = 0;
  for (const uint8_t p : page.pixels) n += p == attr;
  return n;
}

// The part of `big` that starts at (x0, y0) with the size of `small`.
Page Crop(const Page& big, int x0, int y0, int width, int height) {
  // The window must lie inside big, as nothing is checked here; the callers place it kReach pixels
  // from each edge.
  Page out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.Set(x, y, big.At(x0 + x, y0 + y));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Lines

struct LineCase {
  // Both ends, which may lie off the page, and the picture expected on a page of 8 by 6.
  const char* name;
  int64_t x1, y1, x2, y2;
  std::string art;
};

TEST(DrawLinePixels, DrawsTheBresenhamPixelsOfEachLine) {
  // For the shallow line the row at step i is floor((6 i + 7) / 14): 0, 0, 1, 1, 2, 2, 3, 3 for
  // the eight columns. The reversed case must give the same picture, not its mirror image.
  const std::vector<LineCase> cases = {
      {"shallow", 0, 0, 7, 3, Lines({"11......", "..11....", "....11..", "......11", "........", "........"})},
      {"shallow reversed", 7, 3, 0, 0, Lines({"11......", "..11....", "....11..", "......11", "........", "........"})},
      {"steep", 2, 1, 4, 5, Lines({"........", "..1.....", "...1....", "...1....", "....1...", "....1..."})},
      {"vertical", 1, 5, 1, 0, Lines({".1......", ".1......", ".1......", ".1......", ".1......", ".1......"})},
      {"horizontal", 6, 2, 1, 2, Lines({"........", "........", ".111111.", "........", "........", "........"})},
      {"diagonal", 0, 5, 5, 0, Lines({".....1..", "....1...", "...1....", "..1.....", ".1......", "1......."})},
      {"single point", 3, 3, 3, 3, Lines({"........", "........", "........", "...1....", "........", "........"})},
      {"through left and right", -4, 0, 11, 5,
       Lines({"........", "1.......", ".111....", "....111.", ".......1", "........"})},
      {"through top and bottom", 2, -3, 5, 8,
       Lines({"...1....", "...1....", "...1....", "....1...", "....1...", "....1..."})},
      {"past the page", -5, 7, 12, 9, Lines({"........", "........", "........", "........", "........", "........"})},
  };
  for (const LineCase& c : cases) {
    Page page(8, 6);
    const int64_t pixels = DrawLinePixels(page, c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(Art(page), c.art) << c.name;
    // Only pixels on the page count, so the line past the page must return 0.
    EXPECT_EQ(pixels, CountAttr(page, 1)) << c.name;
  }
}

// The clipped line is exactly the on-page part of the whole line: draw it
// whole on a page wide enough to hold it and compare the cropped window.
TEST(DrawLinePixels, ClipsExactlyToTheUnclippedLine) {
  constexpr int kReach = 600;
  constexpr int kWidth = 16;
  constexpr int kHeight = 12;
  // 1216 by 1212 pixels. The ends drawn below run from -600 to 615 across and to 611 down, so
  // after the shift by 600 they all fall on this page and nothing is clipped.
  Page big(kWidth + 2 * kReach, kHeight + 2 * kReach);
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> coord_x(-kReach, kWidth + kReach - 1);
  std::uniform_int_distribution<int> coord_y(-kReach, kHeight + kReach - 1);
  int visible = 0;
  for (int i = 0; i < 1000; ++i) {
    // Half the lines run from near the page, half have both ends far off it.
    const bool far = i % 2 == 0;
    // Dividing by 40 brings the first end to within 15 pixels of the origin.
    const int x1 = far ? coord_x(rng) : coord_x(rng) / 40;
    const int y1 = far ? coord_y(rng) : coord_y(rng) / 40;
    const int x2 = coord_x(rng);
    const int y2 = coord_y(rng);
    Page small(kWidth, kHeight);
    const int64_t pixels = DrawLinePixels(small, x1, y1, x2, y2, 1);
    DrawLinePixels(big, x1 + kReach, y1 + kReach, x2 + kReach, y2 + kReach, 1);
    const std::string context = "line (" + std::to_string(x1) + ", " + std::to_string(y1) + ") - (" +
                                std::to_string(x2) + ", " + std::to_string(y2) + ")";
    ASSERT_EQ(Art(small), Art(Crop(big, kReach, kReach, kWidth, kHeight))) << context;
    ASSERT_EQ(pixels, CountAttr(small, 1)) << context;
    // Where a line passes exactly between two pixels, the choice must not depend on which end
    // comes first.
    Page reversed(kWidth, kHeight);
    DrawLinePixels(reversed, x2, y2, x1, y1, 1);
    ASSERT_EQ(Art(reversed), Art(small)) << context << " drawn the other way round";
    // Wipes the line by drawing it again in 0, which is much cheaper than clearing the big page
    // 1000 times.
    DrawLinePixels(big, x1 + kReach, y1 + kReach, x2 + kReach, y2 + kReach, 0);
    visible += pixels > 0;
  }
  // Without this the test could pass on lines that mostly miss the small page.
  EXPECT_GT(visible, 100) << "too few lines crossed the page to test the clip";
}

// Here the differences of the coordinates themselves become a problem: from the lowest to the
// highest int64_t is 2^64 - 1, which no int64_t holds.
TEST(DrawLinePixels, HandlesHugeCoordinates) {
  constexpr int64_t kBig = 1'000'000'000'000'000;  // 1e15
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* name;
    int64_t x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;  // empty: only checked for sanity
  };
  std::vector<std::pair<int, int>> diagonal;
  // The page is 64 by 48, so the main diagonal leaves it at the bottom after 48 pixels.
  for (int i = 0; i < 48; ++i) diagonal.emplace_back(i, i);
  std::vector<std::pair<int, int>> row20;
  for (int x = 0; x < 64; ++x) row20.emplace_back(x, 20);
  std::vector<std::pair<int, int>> column10;
  // The line moves one column over 1e15 rows and changes column only half way down, so every
  // visible row from 5 on stays in column 10.
  for (int y = 5; y < 48; ++y) column10.emplace_back(10, y);
  const std::vector<Case> cases = {
      {"thirty thousand", -30000, -30000, 30000, 30000, diagonal},
      {"1e15 diagonal", -kBig, -kBig, kBig, kBig, diagonal},
      {"1e15 row", kBig, 20, -kBig, 20, row20},
      {"one far end", 10, 5, 11, kBig, column10},
      {"int64 extremes", kMin, kMin, kMax, kMax, {}},
      {"int64 crossing", kMax, kMin, kMin, kMax, {}},
      {"int64 far away", kMin, kMin, kMin + 5, kMax, {}},
  };
  for (const Case& c : cases) {
    Page page(64, 48);
    const int64_t pixels = DrawLinePixels(page, c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(pixels, CountAttr(page, 1)) << c.name;
    // A line has one pixel for each step of its longer axis, so no more than 64 can be visible;
    // the bound is looser than that.
    EXPECT_LE(pixels, 64 + 48) << c.name;
    if (c.pixels.empty()) continue;
    Page expected(64, 48);
    for (const auto& [x, y] : c.pixels) expected.Set(x, y, 1);
    EXPECT_EQ(Art(page), Art(expected)) << c.name;
  }
}

// The pixels of a line on a page straight from its definition, in 128-bit
// integers, with no clipping: walking the major axis upwards, step i lies at
// minor offset floor((2 i an + am) / (2 am)). Only the page's own columns
// (or rows) of the major axis are looked at. Ends within 2^62: then i stays
// below 2^62 + 2^7 and an below 2^63 + 1, so 2 i an + am fits in 127 bits.
Page ReferenceLine(int width, int height, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  using Int = __int128;
  Page page(width, height);
  // Widened before the subtraction, since the difference of two int64_t values may not fit in 64
  // bits.
  const Int dx = Int{x2} - x1;
  const Int dy = Int{y2} - y1;
  // A tie between the axes goes to x. For a perfect diagonal both choices give the same pixels.
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // Puts the end with the smaller major coordinate first, so a line and its reverse take the same
  // path through the rounding.
  if (x_major ? x2 < x1 : y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const Int m1 = x_major ? x1 : y1;
  const Int n1 = x_major ? y1 : x1;
  // Taken again after the swap: am is now zero or positive, while dn keeps its sign for the
  // direction of the minor axis.
  const Int am = x_major ? Int{x2} - x1 : Int{y2} - y1;
  const Int dn = x_major ? Int{y2} - y1 : Int{x2} - x1;
  const Int an = dn < 0 ? -dn : dn;
  const int m_size = x_major ? width : height;
  const int n_size = x_major ? height : width;
  for (int m = 0; m < m_size; ++m) {
    // Steps from the line's start to this column or row. Values outside 0 to am lie before or
    // beyond its ends.
    const Int i = m - m1;
    if (i < 0 || i > am) continue;
    // A single point has am = 0 and would divide by zero. Adding am before dividing by 2 am rounds
    // to the nearest pixel: with am = 4 and an = 1, step 2 gives (4 + 4) / 8 = 1, so a tie moves
    // on.
    const Int k = am == 0 ? 0 : (2 * i * an + am) / (2 * am);
    // The offset is rounded as a positive number and then added or subtracted, so ties move away
    // from the starting row or column in both directions.
    const Int n = dn >= 0 ? n1 + k : n1 - k;
    if (n < 0 || n >= n_size) continue;
    if (x_major) {
      page.Set(m, static_cast<int>(n), 1);
    } else {
      page.Set(static_cast<int>(n), m, 1);
    }
  }
  return page;
}

// Lines through the page whose both ends lie far beyond it, up to the 2^62
// that the header promises: each drawn pixel is the definition's, however
// far the ends.
TEST(DrawLinePixels, FarEndsAreDrawnExactly) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 48;
  constexpr int64_t kEdge = int64_t{1} << 62;
  // Compares one line with the reference and returns its number of visible pixels. It uses EXPECT
  // because ASSERT needs a function that returns nothing.
  const auto check = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const std::string context = "line (" + std::to_string(x1) + ", " + std::to_string(y1) + ") - (" +
                                std::to_string(x2) + ", " + std::to_string(y2) + ")";
    Page page(kWidth, kHeight);
    const int64_t pixels = DrawLinePixels(page, x1, y1, x2, y2, 1);
    const Page expected = ReferenceLine(kWidth, kHeight, x1, y1, x2, y2);
    EXPECT_EQ(Art(page), Art(expected)) << context;
    EXPECT_EQ(pixels, CountAttr(page, 1)) << context;
    return pixels;
  };
  // Ends on the limit itself, through the page at shallow, steep and
  // diagonal slopes, both ways round.
  const std::vector<std::array<int64_t, 4>> at_limit = {
      {-kEdge, -kEdge, kEdge, kEdge},         {-kEdge, -kEdge + 5, kEdge, kEdge - 3},
      {kEdge, 47, -kEdge, 1},                 {7, -kEdge, -3, kEdge},
      {-kEdge, kEdge - 40, kEdge, -kEdge + 90}, {63, kEdge, 0, -kEdge},
  };
  // Every line is also drawn with its ends exchanged, and each must leave at least one pixel on
  // the page.
  for (const auto& [x1, y1, x2, y2] : at_limit) {
    EXPECT_GT(check(x1, y1, x2, y2), 0);
    EXPECT_GT(check(x2, y2, x1, y1), 0);
  }
  std::mt19937_64 rng(2024);
  // The point may lie up to 8 pixels outside the page, so some lines only graze it or miss it.
  std::uniform_real_distribution<long double> near_x(-8, kWidth + 8), near_y(-8, kHeight + 8);
  std::uniform_real_distribution<long double> angle(0, 2 * std::numbers::pi_v<long double>);
  // Up to 2^61.9 from a point near the page: still within 2^62.
  std::uniform_real_distribution<long double> log_reach(24, 61.9L);
  int crossing = 0;
  for (int i = 0; i < 600; ++i) {
    // Through a point near the page, both ends far from it.
    const long double cx = near_x(rng), cy = near_y(rng), a = angle(rng);
    // The exponent is uniform, not the length, so moderate and extreme distances are tried about
    // equally often.
    const long double reach1 = std::exp2(log_reach(rng)), reach2 = std::exp2(log_reach(rng));
    // One end goes back along the angle and the other forward, so the line passes the chosen point
    // whatever the two lengths are.
    const auto x1 = static_cast<int64_t>(std::llround(cx - reach1 * std::cos(a)));
    const auto y1 = static_cast<int64_t>(std::llround(cy - reach1 * std::sin(a)));
    const auto x2 = static_cast<int64_t>(std::llround(cx + reach2 * std::cos(a)));
    const auto y2 = static_cast<int64_t>(std::llround(cy + reach2 * std::sin(a)));
    crossing += check(x1, y1, x2, y2) > 0;
    // Stops at the first bad line, since the checks do not end the test by themselves and could
    // print hundreds of pictures.
    if (HasFailure()) break;
  }
  EXPECT_GT(crossing, 300) << "too few lines crossed the page";
}

// ---------------------------------------------------------------------------
// Ellipses

// Draws the ellipse centred on a page with at least one blank pixel round it.
Page CentredEllipse(double rx, double ry, int64_t* pixels = nullptr) {
  // The page has an odd size with the ellipse's centre on its middle pixel. For rx = 2 half_w is 4
  // and the width 9. Callers get the centre back as width / 2 and height / 2. The radii must be
  // small enough for an int.
  const int half_w = static_cast<int>(rx) + 2;
  const int half_h = static_cast<int>(ry) + 2;
  Page page(2 * half_w + 1, 2 * half_h + 1);
  const int64_t n = DrawEllipsePixels(page, half_w, half_h, rx, ry, 1);
  if (pixels) *pixels = n;
  return page;
}

// Outlines small enough to check by eye, among them those that shrink to a point or a line.
TEST(DrawEllipsePixels, DrawsSmallShapes) {
  struct Case {
    const char* name;
    double rx, ry;
    std::string art;
  };
  // The extremes lie at the rounded radius: 2 * 187 / 256 is 1.46 and reaches one row up and down,
  // 20 * 0.111 is 2.22 and reaches two. A radius of 0.4 or 0.3 rounds to 0 and leaves a straight
  // line, whose pixels must still be counted once although both halves of the outline fall on
  // them.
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
    EXPECT_EQ(pixels, CountAttr(page, 1)) << c.name << ": a pixel was written twice";
  }
}

// The size of the box round the pixels drawn.
struct Extent {
  int width = 0;
  int height = 0;
};

Extent OutlineExtent(const Page& page) {
  // Starts with the limits crossed over, so the first pixel found sets all four. A blank page
  // gives minus its width and height, which matches no expected size.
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
  return {right - left + 1, bottom - top + 1};
}

// True when the pixels of attribute 1 form one 8-connected set.
bool EightConnected(const Page& page) {
  // Starts at the first pixel of attribute 1 and follows its eight neighbours. If the number
  // reached equals the number on the page, the outline is in one piece.
  std::vector<uint8_t> seen(page.pixels.size(), 0);
  std::vector<std::pair<int, int>> stack;
  // The inner break leaves only its row; the condition on the stack ends the search through the
  // rows.
  for (int y = 0; y < page.height && stack.empty(); ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (page.At(x, y) == 1) {
        stack.emplace_back(x, y);
        seen[static_cast<size_t>(y) * page.width + x] = 1;
        break;
      }
    }
  }
  // One if a start was found, otherwise zero. A page without the attribute therefore counts as
  // connected.
  int64_t reached = static_cast<int64_t>(stack.size());
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        // Contains comes first so that At is not asked for a neighbour off the page.
        if (!page.Contains(nx, ny) || page.At(nx, ny) != 1) continue;
        uint8_t& s = seen[static_cast<size_t>(ny) * page.width + nx];
        if (s) continue;
        // Marked when it is put on the stack, not when taken off; otherwise a pixel with several
        // neighbours would be counted more than once.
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
  // The ellipse pages have a blank margin, so a fill that gets out of the outline spreads to this
  // frame and is noticed here.
  for (int x = 0; x < page.width; ++x) {
    if (page.At(x, 0) == attr || page.At(x, page.height - 1) == attr) return false;
  }
  for (int y = 0; y < page.height; ++y) {
    if (page.At(0, y) == attr || page.At(page.width - 1, y) == attr) return false;
  }
  return true;
}

// Goes through radii and aspects for what the fills depend on: a symmetric outline in one piece,
// without a gap through which a fill could escape.
TEST(DrawEllipsePixels, IsClosedSymmetricAndHoldsAFill) {
  std::vector<double> radii;
  // A quarter is exact in binary, so the sum stays exact and 40 itself is included: 161 radii.
  for (double r = 0; r <= 40; r += 0.25) radii.push_back(r);
  for (const double r : {55.5, 78.0, 99.9, 150.0, 300.0}) radii.push_back(r);
  const double aspects[] = {1.0, 213.0 / 256, 187.0 / 256, 107.0 / 256, 0.11111111, 0.4, 1.7, 3.3, 0.05};
  FillScratch scratch;
  for (const double r : radii) {
    for (const double aspect : aspects) {
      // The aspect shortens one of the radii and r stays the longer one. For r = 10 and 1.7 rx is
      // 5.88 and ry 10; for 0.4 rx is 10 and ry 4.
      const double rx = aspect <= 1 ? r : r / aspect;
      const double ry = aspect <= 1 ? r * aspect : r;
      const std::string context = "rx " + std::to_string(rx) + ", ry " + std::to_string(ry);
      int64_t pixels = 0;
      Page page = CentredEllipse(rx, ry, &pixels);
      const int cx = page.width / 2, cy = page.height / 2;
      ASSERT_EQ(pixels, CountAttr(page, 1)) << context << ": a pixel was written twice";
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          // The page is 2 * cx + 1 wide, so the mirrored column is always on it.
          ASSERT_EQ(page.At(x, y), page.At(2 * cx - x, y)) << context << " at (" << x << ", " << y << ")";
          ASSERT_EQ(page.At(x, y), page.At(x, 2 * cy - y)) << context << " at (" << x << ", " << y << ")";
        }
      }
      ASSERT_TRUE(EightConnected(page)) << context << "\n" << Art(page);
      // Filled with 2 so that the fill can be told from the outline in 1. It paints nothing when
      // the centre is itself part of a flattened outline.
      const int64_t filled = FloodFillPixels(page, cx, cy, 2, 1, scratch);
      ASSERT_TRUE(FrameFree(page, 2)) << context << ": the fill leaked\n" << Art(page);
      // With both radii above half a pixel the outline must leave at least its centre open.
      if (rx > 0.5 && ry > 0.5) {
        ASSERT_GT(filled, 0) << context << ": no inside to fill\n" << Art(page);
      }
    }
  }
}

TEST(DrawEllipsePixels, HasTheSizesTheEffectsExpect) {
  struct Case {
    double r, aspect;
    Extent extent;
  };
  // Each size is twice the rounded radius plus one. For radius 78 and aspect 107/256 ry is 32.6,
  // rounded to 33, and the height is 67.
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

// The same method as for lines: a clipped ellipse must equal the crop of the whole one.
TEST(DrawEllipsePixels, ClipsToTheVisiblePartOfTheWholeOutline) {
  constexpr int kReach = 200;
  constexpr int kWidth = 24;
  constexpr int kHeight = 18;
  // Centres reach from -100 to 120 and radii up to 90, so the outlines span -190 to 210. Shifted
  // by 200 that is 10 to 410, within a page of 424 by 418.
  Page big(kWidth + 2 * kReach, kHeight + 2 * kReach);
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> radius(0, 90);
  std::uniform_int_distribution<int> centre(-100, 120);
  for (int i = 0; i < 500; ++i) {
    const double rx = radius(rng);
    // Every third shape is a circle; the others have independent radii and may be very flat.
    const double ry = i % 3 == 0 ? rx : radius(rng);
    const int cx = centre(rng);
    const int cy = centre(rng);
    Page small(kWidth, kHeight);
    const int64_t pixels = DrawEllipsePixels(small, cx, cy, rx, ry, 1);
    DrawEllipsePixels(big, cx + kReach, cy + kReach, rx, ry, 1);
    const std::string context = "centre (" + std::to_string(cx) + ", " + std::to_string(cy) + "), rx " +
                                std::to_string(rx) + ", ry " + std::to_string(ry);
    ASSERT_EQ(Art(small), Art(Crop(big, kReach, kReach, kWidth, kHeight))) << context;
    ASSERT_EQ(pixels, CountAttr(small, 1)) << context;
    // Clears the big page for the next shape by drawing the same outline in 0.
    DrawEllipsePixels(big, cx + kReach, cy + kReach, rx, ry, 0);
  }
}

// No picture is expected for infinite, undefined or negative radii. The call must return, and its
// count must agree with the page.
TEST(DrawEllipsePixels, SurvivesExtremeArguments) {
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
    const int64_t arc_pixels = DrawEllipseArcPixels(arc_page, c.cx, c.cy, c.rx, c.ry, 1, 0.5, 4.0);
    EXPECT_EQ(arc_pixels, CountAttr(arc_page, 1)) << "arc " << c.cx << ", " << c.cy << ", " << c.rx << ", " << c.ry;
    Page wedge_page(64, 48);
    // Negative angles add the two radius lines. Their common pixels are counted for each stroke,
    // so the count may be larger than the number of pixels, but not smaller.
    const int64_t wedge_pixels = DrawEllipseArcPixels(wedge_page, c.cx, c.cy, c.rx, c.ry, 1, -0.5, -4.0);
    EXPECT_GE(wedge_pixels, CountAttr(wedge_page, 1)) << "wedge " << c.cx << ", " << c.cy;
  }
  // The visible edge of a huge circle is a clean column.
  Page page(64, 48);
  // The right edge lies at -1000000 + 1000030 = 30. Over the 24 rows to either side the circle
  // bends by only about 24 * 24 / 2000060 = 0.0003 pixels, so the column is straight.
  DrawEllipsePixels(page, -1000000, 24, 1000030, 1000030, 1);
  for (int y = 0; y < 48; ++y) EXPECT_EQ(page.At(30, y), 1) << "row " << y;
  EXPECT_EQ(CountAttr(page, 1), 48);
}

// ---------------------------------------------------------------------------
// Arcs

TEST(DrawEllipseArcPixels, DrawsTheWedgeWithBothRadiusLines) {
  Page page(15, 13);
  // The minus signs ask for the radius lines; the angles themselves are pi / 3 and 5 pi / 3,
  // counted anticlockwise from the right.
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

// The outline of a wedge must be closed where the radius lines meet the arc and each other, at
// every size from 5 to 30.
TEST(DrawEllipseArcPixels, WedgeHoldsItsFill) {
  const double aspects[] = {1.0, 213.0 / 256, 187.0 / 256, 107.0 / 256};
  FillScratch scratch;
  for (int r = 5; r <= 30; ++r) {
    for (const double aspect : aspects) {
      const double ry = r * aspect;
      // Leaves three blank pixels on each side of the outline.
      Page page(2 * r + 7, 2 * static_cast<int>(ry) + 7);
      const int cx = page.width / 2, cy = page.height / 2;
      // The same 60 and 300 degrees as above, with fewer digits, so the end rays are not exactly
      // those of the constants.
      DrawEllipseArcPixels(page, cx, cy, r, ry, 1, -1.0471976, -5.2359877);
      // Starts one pixel left of the centre, because the centre belongs to the radius lines and a
      // fill from a border pixel paints nothing. Fill and border are both 1, so a leak shows as
      // attribute 1 on the frame.
      const int64_t filled = FloodFillPixels(page, cx - 1, cy, 1, 1, scratch);
      const std::string context = "radius " + std::to_string(r) + ", aspect " + std::to_string(aspect);
      EXPECT_GT(filled, 0) << context;
      EXPECT_TRUE(FrameFree(page, 1)) << context << ": the fill leaked\n" << Art(page);
      // The cut-out facing right stays empty.
      EXPECT_EQ(page.At(cx + r - 1, cy), 0) << context << "\n" << Art(page);
    }
  }
}

TEST(DrawEllipseArcPixels, SelectsOutlinePixelsByAngle) {
  struct Case {
    const char* name;
    double start, end;
    // Says which offsets from the centre belong to the arc. Rows count downwards, so dy <= 0 is
    // the upper half.
    bool (*keep)(int dx, int dy);
  };
  // Pixels on an axis belong to the arcs on both sides of it, hence the comparisons with equality.
  // The third case starts at 270 degrees and ends at 90, so it has to pass through angle 0.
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
      // The angles are not negative, so no radius lines are drawn and each pixel is counted once.
      const int64_t pixels = DrawEllipseArcPixels(page, cx, cy, rx, ry, 1, c.start, c.end);
      EXPECT_EQ(pixels, CountAttr(page, 1)) << c.name;
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          // The arc must be a selection from the full outline: it may leave pixels out but not put
          // any elsewhere.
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
// start. The search for where an end ray meets the outline, and the quadrants
// taken whole, must give exactly these, also for end rays on an axis or
// across angle 0, radii of a pixel or two, flat ellipses and thin arcs.
TEST(DrawEllipseArcPixels, MatchesTheAngleDefinition) {
  // Drops the sign and folds angles above a full turn: 3 pi becomes pi. Exactly 2 pi is kept,
  // since as 0 it would turn a whole ellipse into an empty arc.
  const auto reduce = [](double a) {
    a = std::abs(a);
    return a > 2 * kPi ? std::fmod(a, 2 * kPi) : a;
  };
  struct Radii {
    double rx, ry;
  };
  const std::vector<Radii> radii = {{0, 0}, {1, 1}, {2, 2}, {0, 3}, {4, 0}, {1, 2}, {2.6, 1.2}, {7, 7},
                                    {20, 20}, {23, 25}, {40, 9}, {9, 40}, {150, 150}, {61.5, 130}};
  // Quadrants, arcs across angle 0, tiny sweeps, an arc that starts where it ends, and angles
  // above a full turn. In the last pair 3 pi becomes pi and 7.5 becomes 1.217, so that arc wraps
  // as well.
  std::vector<std::pair<double, double>> angles = {
      {0, kPi / 2},       {kPi / 2, kPi},         {kPi, 3 * kPi / 2},    {3 * kPi / 2, 2 * kPi},
      {kPi / 2, 0},       {3 * kPi / 2, kPi / 2}, {5.5, 2.0},            {0.6, 4.2},
      {6.2, 0.1},         {0.1, 6.2},             {1.0, 1.0 + 1e-3},     {2.0, 2.0 + 1e-7},
      {4.0, 4.0},         {kPi, kPi / 2 + 1e-9},  {1e-12, 2 * kPi - 1e-12}, {3 * kPi, 7.5},
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(0, 2 * kPi);
  for (int i = 0; i < 24; ++i) angles.emplace_back(angle(rng), angle(rng));
  for (const Radii& r : radii) {
    const Page outline = CentredEllipse(r.rx, r.ry);
    const int cx = outline.width / 2, cy = outline.height / 2;
    // A radius of 0 gets a tiny scale instead. With a true zero, atan2 would see (0, 0) for the
    // pixels of a thin vertical ellipse and could not tell top from bottom.
    const double sx = std::max(r.rx, 1e-9), sy = std::max(r.ry, 1e-9);
    for (const auto& [start_angle, end_angle] : angles) {
      const double start = reduce(start_angle), end = reduce(end_angle);
      // An end before the start means that the arc passes angle 0. From 5.5 to 2.0 the sweep is
      // 2.0 - 5.5 + 6.283 = 2.783.
      const double sweep = start <= end ? end - start : end - start + 2 * kPi;
      Page page(outline.width, outline.height);
      const int64_t pixels = DrawEllipseArcPixels(page, cx, cy, r.rx, r.ry, 1, start_angle, end_angle);
      EXPECT_EQ(pixels, CountAttr(page, 1));
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          // The angle of (dx / rx, dy / ry), multiplied by both radii to avoid dividing. The sign
          // is turned because rows grow downwards and angles upwards.
          double a = std::atan2(-static_cast<double>(y - cy) * sx, static_cast<double>(x - cx) * sy);
          // atan2 gives values from -pi to pi; the lower half is moved up to match the reduced
          // angles.
          if (a < 0) a += 2 * kPi;
          // How far past the start the pixel lies, going anticlockwise. Comparing this with the
          // sweep treats arcs with and without a wrap alike.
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

// Angles of either sign are tried, so the clipping of the radius lines is covered along with that
// of the arc.
TEST(DrawEllipseArcPixels, ClipsLikeTheWholeArc) {
  constexpr int kReach = 60;
  // Centres from -30 to 50 with radii 25 and 14 span -55 to 75 across, which is 5 to 135 after the
  // shift, on a page 140 wide.
  Page big(20 + 2 * kReach, 16 + 2 * kReach);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> centre(-30, 50);
  std::uniform_real_distribution<double> angle(-2 * kPi, 2 * kPi);
  for (int i = 0; i < 200; ++i) {
    const int cx = centre(rng), cy = centre(rng);
    const double start = angle(rng), end = angle(rng);
    Page small(20, 16);
    DrawEllipseArcPixels(small, cx, cy, 25, 14, 1, start, end);
    DrawEllipseArcPixels(big, cx + kReach, cy + kReach, 25, 14, 1, start, end);
    ASSERT_EQ(Art(small), Art(Crop(big, kReach, kReach, 20, 16)))
        << "centre (" << cx << ", " << cy << "), angles " << start << " to " << end;
    // Must use the same angles as the drawing, signs included, or the radius lines would stay
    // behind for the next round.
    DrawEllipseArcPixels(big, cx + kReach, cy + kReach, 25, 14, 0, start, end);
  }
}

// ---------------------------------------------------------------------------
// Flood fill

TEST(FloodFillPixels, FillsUpToTheBorder) {
  // A walled room with a spiral inside, a small closed box at the top right, and a box closed by
  // the page's right edge.
  Page page = PageFromArt({
      "................",
      ".1111111111.111.",
      ".1........1.1.1.",
      ".1.111111.1.111.",
      ".1.1....1.1.....",
      ".1.1.11.1.1.1111",
      ".1...1..1.1.1..1",
      ".11111.11.1.1111",
      ".1........1.....",
      ".1111111111.....",
  });
  // Shared by both fills. The second goes round the room without touching the 2s inside, as the
  // walls of 1 are its border too.
  FillScratch scratch;
  // The room's inside, winding round the inner walls, and nothing beyond them.
  EXPECT_EQ(FloodFillPixels(page, 2, 2, 2, 1, scratch), 36);
  EXPECT_EQ(Art(page), Lines({
                           "................",
                           ".1111111111.111.",
                           ".1222222221.1.1.",
                           ".1211111121.111.",
                           ".1212222121.....",
                           ".1212112121.1111",
                           ".1222122121.1..1",
                           ".1111121121.1111",
                           ".1222222221.....",
                           ".1111111111.....",
                       }));
  // From outside: round the room and into the open corner, not into the closed pockets.
  EXPECT_EQ(FloodFillPixels(page, 0, 0, 3, 1, scratch), 49);
  EXPECT_EQ(Art(page), Lines({
                           "3333333333333333",
                           "3111111111131113",
                           "3122222222131.13",
                           "3121111112131113",
                           "3121222212133333",
                           "3121211212131111",
                           "3122212212131..1",
                           "3111112112131111",
                           "3122222222133333",
                           "3111111111133333",
                       }));
}

// A plain breadth-first fill to compare against.
int64_t ReferenceFill(Page& page, int x, int y, uint8_t fill, uint8_t border) {
  // Counts a start off the page or on the border as nothing to paint, as FloodFillPixels must.
  if (!page.Contains(x, y) || page.At(x, y) == border) return 0;
  std::vector<uint8_t> seen(page.pixels.size(), 0);
  std::vector<std::pair<int, int>> stack = {{x, y}};
  seen[static_cast<size_t>(y) * page.width + x] = 1;
  int64_t painted = 0;
  while (!stack.empty()) {
    const auto [px, py] = stack.back();
    // The pixel found last is taken first. The order changes neither which pixels are painted nor
    // how many.
    stack.pop_back();
    page.Set(px, py, fill);
    ++painted;
    // Spreads to the four direct neighbours only, so walls that touch just at their corners hold
    // the fill.
    const std::pair<int, int> next[] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
    for (const auto& [nx, ny] : next) {
      if (!page.Contains(nx, ny)) continue;
      uint8_t& s = seen[static_cast<size_t>(ny) * page.width + nx];
      // The marks, not the colours, tell what was visited. Pixels already of the fill colour are
      // still passed through, and a fill in the border's own colour does not stop at its own
      // paint.
      if (s || page.At(nx, ny) == border) continue;
      s = 1;
      stack.emplace_back(nx, ny);
    }
  }
  return painted;
}

// Each page is filled by both routines from the same point, and the picture, the count and the
// reported box must agree.
TEST(FloodFillPixels, MatchesAPlainFillOnRandomPages) {
  std::mt19937 rng(42);
  FillScratch scratch;
  for (int i = 0; i < 400; ++i) {
    const int width = 1 + static_cast<int>(rng() % 40);
    const int height = 1 + static_cast<int>(rng() % 30);
    // Sparse walls leave whole rows open, which the fill takes together.
    const int density = static_cast<int>(rng() % 60);
    Page page(width, height);
    for (uint8_t& p : page.pixels) {
      // A wall with a chance of density percent, otherwise 0 or 2 in equal parts, so the region to
      // fill is a mix of colours.
      p = static_cast<int>(rng() % 100) < density ? 1 : static_cast<uint8_t>(rng() % 2 ? 2 : 0);
    }
    const int x = static_cast<int>(rng() % width);
    const int y = static_cast<int>(rng() % height);
    // Fill 1 is also the border colour, and fill 2 is already on the page; both make it impossible
    // to judge by colour what has been painted.
    for (const uint8_t fill : {uint8_t{1}, uint8_t{2}}) {
      Page ours = page;
      Page reference = page;
      const int64_t painted = FloodFillPixels(ours, x, y, fill, 1, scratch);
      const int64_t expected = ReferenceFill(reference, x, y, fill, 1);
      const std::string context = "page " + std::to_string(i) + " from (" + std::to_string(x) + ", " +
                                  std::to_string(y) + "), fill " + std::to_string(fill);
      ASSERT_EQ(Art(ours), Art(reference)) << context << "\nbefore:\n" << Art(page);
      ASSERT_EQ(painted, expected) << context;
      // The box the fill reports is what the window redraws: every changed
      // pixel must lie inside it.
      for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
          // Pixels painted in the colour they already had look unchanged and are not tested
          // against the box.
          if (ours.At(px, py) == page.At(px, py)) continue;
          ASSERT_TRUE(px >= scratch.left && px <= scratch.right && py >= scratch.top && py <= scratch.bottom)
              << context << ": (" << px << ", " << py << ") changed outside the reported box";
        }
      }
    }
  }
}

TEST(FloodFillPixels, PaintsNothingFromABorderPixelOrOffThePage) {
  const Page before = PageFromArt({
      "........",
      "..111...",
      "..1.1...",
      "..111...",
  });
  struct Case {
    int64_t x, y;
  };
  // The first point is a wall; the others are just past each side of the page or at the limits of
  // int64_t. Cut down to 32 bits the lowest value becomes 0, which is on the page, so the range
  // must be tested before any narrowing.
  const std::vector<Case> cases = {{2, 1},  {-1, 0}, {8, 0}, {0, 4}, {0, -1},
                                   {std::numeric_limits<int64_t>::min(), 0}, {3, std::numeric_limits<int64_t>::max()}};
  FillScratch scratch;
  for (const Case& c : cases) {
    for (const uint8_t fill : {uint8_t{1}, uint8_t{2}}) {
      // A fresh copy each time, so paint from one case cannot hide or cause a failure in the next.
      Page page = before;
      EXPECT_EQ(FloodFillPixels(page, c.x, c.y, fill, 1, scratch), 0) << c.x << ", " << c.y;
      EXPECT_EQ(Art(page), Art(before)) << c.x << ", " << c.y;
    }
  }
}

TEST(FloodFillPixels, FillsThroughPixelsAlreadyOfTheFillColour) {
  // The 2s on the left lie in the region to fill, those on the right and below behind the walls. A
  // fill that took 2 as a sign of done would stop early in the second row.
  Page page = PageFromArt({
      "..2.1...",
      "22221.2.",
      "..3.1.2.",
      "11111222",
      "2.2.....",
  });
  FillScratch scratch;
  // Twice with the same scratch: the second fill must not take the first's marks as its own.
  for (int round = 0; round < 2; ++round) {
    const int64_t painted = FloodFillPixels(page, 0, 0, 2, 1, scratch);
    // Three open rows of four pixels, among them those that held 2 or 3. In the second round all
    // twelve are 2 already and must be counted again.
    EXPECT_EQ(painted, 12) << "round " << round;
    EXPECT_EQ(Art(page), Lines({"22221...", "22221.2.", "22221.2.", "11111222", "2.2....."})) << "round " << round;
  }
}

TEST(FloodFillPixels, ReusesItsScratchAcrossFillsAndPageSizes) {
  FillScratch scratch;
  Page page(6, 4);
  page.Fill(2);  // already of the fill colour, so only the marks tell what was painted
  EXPECT_EQ(FloodFillPixels(page, 0, 0, 2, 1, scratch), 24);
  EXPECT_EQ(FloodFillPixels(page, 5, 3, 2, 1, scratch), 24);
  // The same scratch again with a new colour, now visible on the page as well as in the count.
  EXPECT_EQ(FloodFillPixels(page, 5, 3, 3, 1, scratch), 24);
  EXPECT_EQ(CountAttr(page, 3), 24);
  // A page of another size brings its own marks.
  Page wide(9, 2);
  EXPECT_EQ(FloodFillPixels(wide, 8, 1, 2, 1, scratch), 18);
  // The marks follow the size of the page of the latest fill, here 18 after the 24 of the page
  // before.
  EXPECT_EQ(scratch.marks.size(), wide.pixels.size());
}

// Several fills in a row on one page and one scratch, in colours that are
// already on the page inside and outside the region, on pages wider than
// the words the fill scans by. The last pages are wider than the blocks it
// scans and paints by, and nearly empty: rows open from edge to edge, or
// with walls far apart.
TEST(FloodFillPixels, RepeatedFillsOnBusyPagesMatchAPlainFill) {
  std::mt19937 rng(7);
  FillScratch scratch;
  for (int i = 0; i < 90; ++i) {
    const bool wide = i >= 60;
    // The last 30 pages are 129 to 528 pixels wide, the first 60 from 1 to 90.
    const int width = wide ? 129 + static_cast<int>(rng() % 400) : 1 + static_cast<int>(rng() % 90);
    const int height = 1 + static_cast<int>(rng() % 25);
    const int density = static_cast<int>(rng() % 50);
    Page ours(width, height);
    for (uint8_t& p : ours.pixels) {
      if (wide) {
        // Walls and other colours a few in a thousand.
        const int r = static_cast<int>(rng() % 1000);
        // For density 49 the limits are 6 and 12: six in a thousand are walls, six more get any
        // colour from 0 to 3, and the rest stay 0.
        p = r < density / 8 ? 1 : r < density / 4 ? static_cast<uint8_t>(rng() % 4) : 0;
      } else {
        p = static_cast<int>(rng() % 100) < density ? 1 : static_cast<uint8_t>(rng() % 4);
      }
    }
    // A wall at either end of a row is the last or first pixel a scan of it looks at.
    if (wide) {
      for (int py = 0; py < height; ++py) {
        // About a third of the rows get a wall, in the first or the last column at random.
        if (rng() % 3 == 0) ours.Set(static_cast<int>(rng() % 2) * (width - 1), py, 1);
      }
    }
    Page reference = ours;
    // The rounds build on each other: each fill starts from what the earlier ones left on the
    // page, in the scratch and in the reference.
    for (int round = 0; round < 6; ++round) {
      const int x = static_cast<int>(rng() % width);
      const int y = static_cast<int>(rng() % height);
      const auto fill = static_cast<uint8_t>(rng() % 4);
      // The border is 3 about once in four rounds and otherwise 1. The fill may be any of the four
      // colours, so it sometimes equals the border.
      const uint8_t border = rng() % 4 == 0 ? 3 : 1;
      const Page before = ours;
      const int64_t painted = FloodFillPixels(ours, x, y, fill, border, scratch);
      const std::string context = "page " + std::to_string(i) + " round " + std::to_string(round);
      // The reference is painted inside this check, which keeps it in step with ours for the next
      // round.
      ASSERT_EQ(painted, ReferenceFill(reference, x, y, fill, border)) << context << "\nbefore:\n" << Art(before);
      ASSERT_EQ(Art(ours), Art(reference)) << context << "\nbefore:\n" << Art(before);
      for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
          if (ours.At(px, py) == before.At(px, py)) continue;
          ASSERT_TRUE(px >= scratch.left && px <= scratch.right && py >= scratch.top && py <= scratch.bottom)
              << context << ": (" << px << ", " << py << ") changed outside the reported box";
        }
      }
    }
  }
}

TEST(FloodFillPixels, FillsAWholeEmptyPage) {
  Page page(640, 480);
  FillScratch scratch;
  // Fill and border are both 15 on a page of zeros, so the fill's own paint looks like a border
  // and must not stop it before all 307200 pixels are done.
  EXPECT_EQ(FloodFillPixels(page, 320, 240, 15, 15, scratch), 640 * 480);
  EXPECT_EQ(CountAttr(page, 15), 640 * 480);
  // The other way round: the page is all 15 now, and 0 serves as fill and border from a corner.
  EXPECT_EQ(FloodFillPixels(page, 0, 479, 0, 0, scratch), 640 * 480);
  EXPECT_EQ(CountAttr(page, 0), 640 * 480);
}

// ---------------------------------------------------------------------------
// Points

TEST(PlotPixel, SetsOnlyPixelsOnThePage) {
  Page page(4, 3);
  // (3, 2) is the last pixel of a page of 4 by 3; the next call is one column beyond it. The
  // result is the number of pixels set, 1 or 0.
  EXPECT_EQ(PlotPixel(page, 3, 2, 7), 1);
  EXPECT_EQ(PlotPixel(page, 4, 2, 7), 0);
  EXPECT_EQ(PlotPixel(page, -1, 0, 7), 0);
  // Must be refused as a 64-bit value, since its low 32 bits are 0 and would name a row on the
  // page.
  EXPECT_EQ(PlotPixel(page, 0, std::numeric_limits<int64_t>::min(), 7), 0);
  // Shows that the refused calls did not write to some other pixel, for instance by running on
  // into the next row.
  EXPECT_EQ(Art(page), Lines({"....", "....", "...7"}));
}

}  // namespace
}  // namespace glimpt

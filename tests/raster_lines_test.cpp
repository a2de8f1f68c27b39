// Points and lines: the pixels of each line, its exact clip, huge and far ends.
#include "display/raster_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "page_art.h"

namespace glimpt {
namespace {

using namespace glimpt::testing;

struct LineCase {
  const char* name;
  int64_t x1, y1, x2, y2;
  std::string art;
};

TEST(RasterLines, DrawsTheBresenhamPixelsOfEachLine) {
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
    EXPECT_EQ(pixels, CountAttr(page, 1)) << c.name;
  }
}

// The clipped line is exactly the on-page part of the whole line: draw it
// whole on a page wide enough to hold it and compare the cropped window.
TEST(RasterLines, ClipsExactlyToTheUnclippedLine) {
  constexpr int kReach = 600;
  constexpr int kWidth = 16;
  constexpr int kHeight = 12;
  Page big(kWidth + 2 * kReach, kHeight + 2 * kReach);
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> coord_x(-kReach, kWidth + kReach - 1);
  std::uniform_int_distribution<int> coord_y(-kReach, kHeight + kReach - 1);
  int visible = 0;
  for (int i = 0; i < 1000; ++i) {
    // Half the lines run from near the page, half have both ends far off it.
    const bool far = i % 2 == 0;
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
    Page reversed(kWidth, kHeight);
    DrawLinePixels(reversed, x2, y2, x1, y1, 1);
    ASSERT_EQ(Art(reversed), Art(small)) << context << " drawn the other way round";
    DrawLinePixels(big, x1 + kReach, y1 + kReach, x2 + kReach, y2 + kReach, 0);
    visible += pixels > 0;
  }
  EXPECT_GT(visible, 100) << "too few lines crossed the page to test the clip";
}

TEST(RasterLines, HandlesHugeCoordinates) {
  constexpr int64_t kBig = 1'000'000'000'000'000;  // 1e15
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* name;
    int64_t x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;  // empty: only checked for sanity
  };
  std::vector<std::pair<int, int>> diagonal;
  for (int i = 0; i < 48; ++i) diagonal.emplace_back(i, i);
  std::vector<std::pair<int, int>> row20;
  for (int x = 0; x < 64; ++x) row20.emplace_back(x, 20);
  std::vector<std::pair<int, int>> column10;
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
  const Int dx = Int{x2} - x1;
  const Int dy = Int{y2} - y1;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  if (x_major ? x2 < x1 : y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const Int m1 = x_major ? x1 : y1;
  const Int n1 = x_major ? y1 : x1;
  const Int am = x_major ? Int{x2} - x1 : Int{y2} - y1;
  const Int dn = x_major ? Int{y2} - y1 : Int{x2} - x1;
  const Int an = dn < 0 ? -dn : dn;
  const int m_size = x_major ? width : height;
  const int n_size = x_major ? height : width;
  for (int m = 0; m < m_size; ++m) {
    const Int i = m - m1;
    if (i < 0 || i > am) continue;
    const Int k = am == 0 ? 0 : (2 * i * an + am) / (2 * am);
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
TEST(RasterLines, FarEndsAreDrawnExactly) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 48;
  constexpr int64_t kEdge = int64_t{1} << 62;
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
  for (const auto& [x1, y1, x2, y2] : at_limit) {
    EXPECT_GT(check(x1, y1, x2, y2), 0);
    EXPECT_GT(check(x2, y2, x1, y1), 0);
  }
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<long double> near_x(-8, kWidth + 8), near_y(-8, kHeight + 8);
  std::uniform_real_distribution<long double> angle(0, 2 * std::numbers::pi_v<long double>);
  // Up to 2^61.9 from a point near the page: still within 2^62.
  std::uniform_real_distribution<long double> log_reach(24, 61.9L);
  int crossing = 0;
  for (int i = 0; i < 600; ++i) {
    // Through a point near the page, both ends far from it.
    const long double cx = near_x(rng), cy = near_y(rng), a = angle(rng);
    const long double reach1 = std::exp2(log_reach(rng)), reach2 = std::exp2(log_reach(rng));
    const auto x1 = static_cast<int64_t>(std::llround(cx - reach1 * std::cos(a)));
    const auto y1 = static_cast<int64_t>(std::llround(cy - reach1 * std::sin(a)));
    const auto x2 = static_cast<int64_t>(std::llround(cx + reach2 * std::cos(a)));
    const auto y2 = static_cast<int64_t>(std::llround(cy + reach2 * std::sin(a)));
    crossing += check(x1, y1, x2, y2) > 0;
    if (HasFailure()) break;
  }
  EXPECT_GT(crossing, 300) << "too few lines crossed the page";
}
TEST(RasterLines, PointsAreSetOnlyOnThePage) {
  Page page(4, 3);
  EXPECT_EQ(PlotPixel(page, 3, 2, 7), 1);
  EXPECT_EQ(PlotPixel(page, 4, 2, 7), 0);
  EXPECT_EQ(PlotPixel(page, -1, 0, 7), 0);
  EXPECT_EQ(PlotPixel(page, 0, std::numeric_limits<int64_t>::min(), 7), 0);
  EXPECT_EQ(Art(page), Lines({"....", "....", "...7"}));
}

}  // namespace
}  // namespace glimpt

// Joining rectangles where one box costs less than sending them apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/pixel_rect.h"

namespace glimpt {
namespace {

int64_t AreaOf(const std::vector<PixelRect>& rects) {
  int64_t area = 0;
  for (const PixelRect& r : rects) area += int64_t{r.w} * r.h;
  return area;
}

bool Covered(int x, int y, const std::vector<PixelRect>& rects) {
  for (const PixelRect& r : rects) {
    if (x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h) return true;
  }
  return false;
}

TEST(JoinWhereCheaper, NearPartsJoinFarOnesStayApart) {
  struct Case {
    std::vector<PixelRect> in;
    int64_t per_call;
    std::vector<PixelRect> out;
  };
  const std::vector<Case> cases = {
      // Two tiles side by side: the box wastes nothing.
      {{{0, 0, 4, 4}, {4, 0, 4, 4}}, 1, {{0, 0, 8, 4}}},
      // Apart by 8 columns: the box wastes 32 pixels, which a call of 32 does not pay for.
      {{{0, 0, 4, 4}, {12, 0, 4, 4}}, 32, {{0, 0, 4, 4}, {12, 0, 4, 4}}},
      {{{0, 0, 4, 4}, {12, 0, 4, 4}}, 33, {{0, 0, 16, 4}}},
      // A join that makes a box worth joining with a part passed over before.
      {{{0, 0, 4, 4}, {40, 0, 4, 4}, {20, 0, 4, 4}}, 70, {{0, 0, 44, 4}}},
      // Empty parts go; nothing stays nothing.
      {{{5, 5, 0, 3}, {1, 1, 2, 2}}, 1, {{1, 1, 2, 2}}},
      {{}, 100, {}},
  };
  for (const Case& c : cases) {
    std::vector<PixelRect> rects = c.in;
    JoinWhereCheaper(rects, c.per_call);
    EXPECT_EQ(rects, c.out) << "per call " << c.per_call;
  }
}

TEST(JoinWhereCheaper, EveryPixelStaysCoveredAndTheCostNeverGrows) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<PixelRect> rects;
    const int count = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) {
      rects.push_back({static_cast<int>(rng() % 160) * 4, static_cast<int>(rng() % 120) * 4,
                       4 * (1 + static_cast<int>(rng() % 3)), 4 * (1 + static_cast<int>(rng() % 3))});
    }
    const int64_t per_call = static_cast<int64_t>(rng() % 3000);
    std::vector<PixelRect> joined = rects;
    JoinWhereCheaper(joined, per_call);
    for (const PixelRect& r : rects) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) ASSERT_TRUE(Covered(x, y, joined)) << x << "," << y;
      }
    }
    EXPECT_LE(AreaOf(joined) + per_call * static_cast<int64_t>(joined.size()),
              AreaOf(rects) + per_call * static_cast<int64_t>(rects.size()));
  }
}

}  // namespace
}  // namespace glimpt

// Flood fill: against a plain breadth-first fill, with fill and border
// alike or apart, over pixels already of the fill colour, with one scratch.
#include "display/raster_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "page_art.h"

namespace glimpt {
namespace {

using namespace glimpt::testing;

TEST(RasterFill, FillsUpToTheBorder) {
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
  if (!page.Contains(x, y) || page.At(x, y) == border) return 0;
  std::vector<uint8_t> seen(page.pixels.size(), 0);
  std::vector<std::pair<int, int>> stack = {{x, y}};
  seen[static_cast<size_t>(y) * page.width + x] = 1;
  int64_t painted = 0;
  while (!stack.empty()) {
    const auto [px, py] = stack.back();
    stack.pop_back();
    page.Set(px, py, fill);
    ++painted;
    const std::pair<int, int> next[] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
    for (const auto& [nx, ny] : next) {
      if (!page.Contains(nx, ny)) continue;
      uint8_t& s = seen[static_cast<size_t>(ny) * page.width + nx];
      if (s || page.At(nx, ny) == border) continue;
      s = 1;
      stack.emplace_back(nx, ny);
    }
  }
  return painted;
}

TEST(RasterFill, MatchesAPlainFillOnRandomPages) {
  std::mt19937 rng(42);
  FillScratch scratch;
  for (int i = 0; i < 400; ++i) {
    const int width = 1 + static_cast<int>(rng() % 40);
    const int height = 1 + static_cast<int>(rng() % 30);
    // Sparse walls leave whole rows open, which the fill takes together.
    const int density = static_cast<int>(rng() % 60);
    Page page(width, height);
    for (uint8_t& p : page.pixels) {
      p = static_cast<int>(rng() % 100) < density ? 1 : static_cast<uint8_t>(rng() % 2 ? 2 : 0);
    }
    const int x = static_cast<int>(rng() % width);
    const int y = static_cast<int>(rng() % height);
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
          if (ours.At(px, py) == page.At(px, py)) continue;
          ASSERT_TRUE(px >= scratch.left && px <= scratch.right && py >= scratch.top && py <= scratch.bottom)
              << context << ": (" << px << ", " << py << ") changed outside the reported box";
        }
      }
    }
  }
}

TEST(RasterFill, PaintsNothingFromABorderPixelOrOffThePage) {
  const Page before = PageFromArt({
      "........",
      "..111...",
      "..1.1...",
      "..111...",
  });
  struct Case {
    int64_t x, y;
  };
  const std::vector<Case> cases = {{2, 1},  {-1, 0}, {8, 0}, {0, 4}, {0, -1},
                                   {std::numeric_limits<int64_t>::min(), 0}, {3, std::numeric_limits<int64_t>::max()}};
  FillScratch scratch;
  for (const Case& c : cases) {
    for (const uint8_t fill : {uint8_t{1}, uint8_t{2}}) {
      Page page = before;
      EXPECT_EQ(FloodFillPixels(page, c.x, c.y, fill, 1, scratch), 0) << c.x << ", " << c.y;
      EXPECT_EQ(Art(page), Art(before)) << c.x << ", " << c.y;
    }
  }
}

TEST(RasterFill, FillsThroughPixelsAlreadyOfTheFillColour) {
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
    EXPECT_EQ(painted, 12) << "round " << round;
    EXPECT_EQ(Art(page), Lines({"22221...", "22221.2.", "22221.2.", "11111222", "2.2....."})) << "round " << round;
  }
}

TEST(RasterFill, ReusesItsScratchAcrossFillsAndPageSizes) {
  FillScratch scratch;
  Page page(6, 4);
  page.Fill(2);  // already of the fill colour, so only the marks tell what was painted
  EXPECT_EQ(FloodFillPixels(page, 0, 0, 2, 1, scratch), 24);
  EXPECT_EQ(FloodFillPixels(page, 5, 3, 2, 1, scratch), 24);
  EXPECT_EQ(FloodFillPixels(page, 5, 3, 3, 1, scratch), 24);
  EXPECT_EQ(CountAttr(page, 3), 24);
  // A page of another size brings its own marks.
  Page wide(9, 2);
  EXPECT_EQ(FloodFillPixels(wide, 8, 1, 2, 1, scratch), 18);
  EXPECT_EQ(scratch.marks.size(), wide.pixels.size());
}

// Several fills in a row on one page and one scratch, in colours that are
// already on the page inside and outside the region, on pages wider than
// the words the fill scans by. The last pages are wider than the blocks it
// scans and paints by, and nearly empty: rows open from edge to edge, or
// with walls far apart.
TEST(RasterFill, RepeatedFillsOnBusyPagesMatchAPlainFill) {
  std::mt19937 rng(7);
  FillScratch scratch;
  for (int i = 0; i < 90; ++i) {
    const bool wide = i >= 60;
    const int width = wide ? 129 + static_cast<int>(rng() % 400) : 1 + static_cast<int>(rng() % 90);
    const int height = 1 + static_cast<int>(rng() % 25);
    const int density = static_cast<int>(rng() % 50);
    Page ours(width, height);
    for (uint8_t& p : ours.pixels) {
      if (wide) {
        // Walls and other colours a few in a thousand.
        const int r = static_cast<int>(rng() % 1000);
        p = r < density / 8 ? 1 : r < density / 4 ? static_cast<uint8_t>(rng() % 4) : 0;
      } else {
        p = static_cast<int>(rng() % 100) < density ? 1 : static_cast<uint8_t>(rng() % 4);
      }
    }
    // A wall at either end of a row is the last or first pixel a scan of it looks at.
    if (wide) {
      for (int py = 0; py < height; ++py) {
        if (rng() % 3 == 0) ours.Set(static_cast<int>(rng() % 2) * (width - 1), py, 1);
      }
    }
    Page reference = ours;
    for (int round = 0; round < 6; ++round) {
      const int x = static_cast<int>(rng() % width);
      const int y = static_cast<int>(rng() % height);
      const auto fill = static_cast<uint8_t>(rng() % 4);
      const uint8_t border = rng() % 4 == 0 ? 3 : 1;
      const Page before = ours;
      const int64_t painted = FloodFillPixels(ours, x, y, fill, border, scratch);
      const std::string context = "page " + std::to_string(i) + " round " + std::to_string(round);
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

TEST(RasterFill, FillsAWholeEmptyPage) {
  Page page(640, 480);
  FillScratch scratch;
  EXPECT_EQ(FloodFillPixels(page, 320, 240, 15, 15, scratch), 640 * 480);
  EXPECT_EQ(CountAttr(page, 15), 640 * 480);
  EXPECT_EQ(FloodFillPixels(page, 0, 479, 0, 0, scratch), 640 * 480);
  EXPECT_EQ(CountAttr(page, 0), 640 * 480);
}

}  // namespace
}  // namespace glimpt

// The sharp scaler as a pure function: area weights, sharp edges, exact
// integer factors and regions that equal the whole.
#include "display/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace glimpt {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

std::vector<uint32_t> Scale(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh) {
  std::vector<uint32_t> out(static_cast<size_t>(dw) * dh, 0xDEADBEEF);
  ScaleSharp(src.data(), sw, sh, sw, out.data(), dw, dh, dw);
  return out;
}

std::vector<uint32_t> RandomPicture(int w, int h, std::mt19937& rng) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  for (uint32_t& c : p) c = rng() & 0xFFFFFF;
  return p;
}

// The exact area mean of one channel over output pixel (ox, oy).
double AreaMean(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, int ox, int oy, int shift) {
  const double x0 = static_cast<double>(ox) * sw / dw, x1 = static_cast<double>(ox + 1) * sw / dw;
  const double y0 = static_cast<double>(oy) * sh / dh, y1 = static_cast<double>(oy + 1) * sh / dh;
  double sum = 0;
  for (int y = static_cast<int>(y0); y < sh && y < y1; ++y) {
    const double hy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
    for (int x = static_cast<int>(x0); x < sw && x < x1; ++x) {
      const double hx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
      sum += hx * hy * ((src[static_cast<size_t>(y) * sw + x] >> shift) & 0xFF);
    }
  }
  return sum / ((x1 - x0) * (y1 - y0));
}

TEST(ScaleSharp, EveryPixelIsTheAreaMeanOfWhatItCovers) {
  std::mt19937 rng(1);
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {{9, 7, 8, 20}, {9, 7, 20, 8}, {13, 11, 29, 17}, {16, 10, 5, 3}, {16, 4, 3, 8}, {7, 5, 7, 5}, {10, 4, 41, 23}, {5, 3, 23, 2}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> src = RandomPicture(c.sw, c.sh, rng);
    const std::vector<uint32_t> out = Scale(src, c.sw, c.sh, c.dw, c.dh);
    for (int y = 0; y < c.dh; ++y) {
      for (int x = 0; x < c.dw; ++x) {
        const uint32_t got = out[static_cast<size_t>(y) * c.dw + x];
        ASSERT_EQ(got >> 24, 0u);
        for (int shift : {0, 8, 16}) {
          const double want = AreaMean(src, c.sw, c.sh, c.dw, c.dh, x, y, shift);
          ASSERT_NEAR(static_cast<double>((got >> shift) & 0xFF), want, 1.0)
              << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << x << "," << y;
        }
      }
    }
  }
}

// Every dot of a 9-dot text cell keeps its full share of light at 8 and at
// 20 pixels (nearest neighbour drops the fifth dot at 8), and the double
// line of the menu's frame (dots 2 and 4) stays two strokes at 20.
TEST(ScaleSharp, ANineDotCellLosesNoDotAtEightOrTwentyPixels) {
  for (int dw : {8, 20}) {
    for (int dot = 0; dot < 9; ++dot) {
      std::vector<uint32_t> cell(9, kBlack);
      cell[dot] = kWhite;
      const std::vector<uint32_t> out = Scale(cell, 9, 1, dw, 1);
      int light = 0;
      uint32_t brightest = 0;
      for (uint32_t c : out) {
        light += static_cast<int>(c & 0xFF);
        brightest = std::max(brightest, c & 0xFF);
      }
      EXPECT_NEAR(light, 255.0 * dw / 9, 2.0) << "dot " << dot << " into " << dw;
      EXPECT_GE(brightest, dw == 20 ? 255u : 113u) << "dot " << dot << " into " << dw;
    }
  }
  const std::vector<uint32_t> frame_line = {kBlack, kBlack, kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack};
  const std::vector<uint32_t> into20 = Scale(frame_line, 9, 1, 20, 1);
  // Dot 2 covers 4.44 to 6.67, dot 3 6.67 to 8.89, dot 4 8.89 to 11.11.
  const std::vector<uint32_t> want = {kBlack, kBlack, kBlack, kBlack, 0x8D8D8D, kWhite, 0xAAAAAA, kBlack,
                                      0x1C1C1C, kWhite, kWhite, 0x1C1C1C, kBlack, kBlack, kBlack, kBlack,
                                      kBlack, kBlack, kBlack, kBlack};
  EXPECT_EQ(into20, want);
}

// A line one source pixel wide, anywhere, at any factor from 1x to 6x, keeps
// at least half its brightness somewhere (full brightness from 2x).
TEST(ScaleSharp, AOnePixelLineNeverVanishesFromOneToSixTimes) {
  constexpr int kSize = 7;
  for (int dw = kSize; dw <= 6 * kSize; ++dw) {
    for (int at = 0; at < kSize; ++at) {
      std::vector<uint32_t> row(kSize, kBlack);
      row[at] = kWhite;
      const std::vector<uint32_t> out = Scale(row, kSize, 1, dw, 1);
      uint32_t brightest = 0;
      for (uint32_t c : out) brightest = std::max(brightest, c & 0xFF);
      EXPECT_GE(brightest, dw >= 2 * kSize ? 255u : 128u) << "line at " << at << " into " << dw;
    }
  }
}

// The pixels an alternating pattern shows solid: every source pixel gets the
// same number to within one, and a blend appears only where an edge crosses.
TEST(ScaleSharp, EqualSourcePixelsAreTheSameSizeToWithinOneOutputPixel) {
  for (int sw : {9, 16, 20}) {
    for (int dw = sw / 2 + 1; dw <= 6 * sw; ++dw) {
      std::vector<uint32_t> row(static_cast<size_t>(sw));
      for (int x = 0; x < sw; ++x) row[x] = x % 2 ? kWhite : kBlack;
      const std::vector<uint32_t> out = Scale(row, sw, 1, dw, 1);
      std::vector<int> solid(static_cast<size_t>(sw), 0);
      for (int i = 0; i < dw; ++i) {
        // Output pixel i covers [i * sw, (i + 1) * sw) in units of 1/dw source pixel.
        const int64_t a = int64_t{i} * sw, b = a + sw;
        const bool crossed = a / dw != (b - 1) / dw;
        if (out[i] == row[a / dw]) ++solid[a / dw];
        if (!crossed) {
          EXPECT_EQ(out[i], row[a / dw]) << sw << " into " << dw << " at " << i;
        }
      }
      if (dw >= sw) {
        const auto [fewest, most] = std::minmax_element(solid.begin(), solid.end());
        EXPECT_LE(*most - *fewest, 1) << sw << " into " << dw;
      }
    }
  }
}

TEST(ScaleSharp, IntegerFactorsAreExactCopies) {
  std::mt19937 rng(2);
  const int sw = 11, sh = 7;
  const std::vector<uint32_t> src = RandomPicture(sw, sh, rng);
  for (int fx = 1; fx <= 4; ++fx) {
    for (int fy = 1; fy <= 5; ++fy) {
      const std::vector<uint32_t> out = Scale(src, sw, sh, sw * fx, sh * fy);
      for (int y = 0; y < sh * fy; ++y) {
        for (int x = 0; x < sw * fx; ++x) {
          ASSERT_EQ(out[static_cast<size_t>(y) * sw * fx + x], src[static_cast<size_t>(y / fy) * sw + x / fx])
              << fx << "x" << fy;
        }
      }
    }
  }
}

TEST(ScaleSharp, KeepsToThePitchesAndLeavesPaddingAlone) {
  const std::vector<uint32_t> src = {1, 2, 99, 3, 4, 99};  // 2 x 2, pitch 3
  std::vector<uint32_t> out(4 * 5, 7);                     // 4 x 4, pitch 5
  ScaleSharp(src.data(), 2, 2, 3, out.data(), 4, 4, 5);
  const std::vector<uint32_t> want = {1, 1, 2, 2, 7, 1, 1, 2, 2, 7, 3, 3, 4, 4, 7, 3, 3, 4, 4, 7};
  EXPECT_EQ(out, want);
}

TEST(ScaleSharpRegion, EqualsTheWholeScaledPictureAndReturnsWhatItWrote) {
  std::mt19937 rng(3);
  struct Size {
    int sw, sh, dw, dh;
  };
  const Size sizes[] = {{72, 40, 64, 48}, {72, 40, 128, 96}, {32, 20, 100, 75}, {64, 48, 64, 48}, {32, 20, 288, 216}};
  for (const Size& s : sizes) {
    std::vector<uint32_t> src = RandomPicture(s.sw, s.sh, rng);
    std::vector<uint32_t> shown = Scale(src, s.sw, s.sh, s.dw, s.dh);
    for (int round = 0; round < 60; ++round) {
      const int x = static_cast<int>(rng() % s.sw), y = static_cast<int>(rng() % s.sh);
      const PixelRect changed{x, y, 1 + static_cast<int>(rng() % (s.sw - x)), 1 + static_cast<int>(rng() % (s.sh - y))};
      for (int yy = changed.y; yy < changed.y + changed.h; ++yy) {
        for (int xx = changed.x; xx < changed.x + changed.w; ++xx) src[static_cast<size_t>(yy) * s.sw + xx] = rng() & 0xFFFFFF;
      }
      std::vector<uint32_t> before = shown;
      const PixelRect written = ScaleSharpRegion(src.data(), s.sw, s.sh, s.sw, shown.data(), s.dw, s.dh, s.dw, changed);
      ASSERT_EQ(shown, Scale(src, s.sw, s.sh, s.dw, s.dh)) << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
      // Nothing outside the returned rectangle was written.
      for (int yy = 0; yy < s.dh; ++yy) {
        for (int xx = 0; xx < s.dw; ++xx) {
          const bool inside = xx >= written.x && xx < written.x + written.w && yy >= written.y && yy < written.y + written.h;
          if (!inside) {
            ASSERT_EQ(before[static_cast<size_t>(yy) * s.dw + xx], shown[static_cast<size_t>(yy) * s.dw + xx]);
          }
        }
      }
    }
  }
}

// A full screen's picture is written with stores that bypass the caches,
// narrow parts of it with plain ones: the same pixels either way.
TEST(ScaleSharpRegion, AFullScreenPictureEqualsItsNarrowStrips) {
  std::mt19937 rng(4);
  const int sw = 320, sh = 200, dw = 2880, dh = 2160;
  const std::vector<uint32_t> src = RandomPicture(sw, sh, rng);
  const std::vector<uint32_t> whole = Scale(src, sw, sh, dw, dh);
  std::vector<uint32_t> strips(whole.size(), 0xDEADBEEF);
  for (int x = 0; x < sw; x += 40) {
    ScaleSharpRegion(src.data(), sw, sh, sw, strips.data(), dw, dh, dw, {x, 0, 40, sh});
  }
  ASSERT_TRUE(whole == strips);
  for (int y = 0; y < dh; y += 97) {
    for (int x = 0; x < dw; x += 89) {
      ASSERT_NEAR(static_cast<double>(whole[static_cast<size_t>(y) * dw + x] & 0xFF), AreaMean(src, sw, sh, dw, dh, x, y, 0), 1.0);
    }
  }
}

// Output that another process reads bypasses the caches from much narrower
// rows on: the same pixels, and nothing written outside the part.
TEST(ScaleSharpRegion, SharedOutputGivesTheSamePixels) {
  std::mt19937 rng(6);
  const int sw = 320, sh = 200, dw = 1200, dh = 900, pitch = 1600;
  const std::vector<uint32_t> src = RandomPicture(sw, sh, rng);
  const std::vector<uint32_t> whole = Scale(src, sw, sh, dw, dh);
  std::vector<uint32_t> shared(static_cast<size_t>(pitch) * dh, 0xDEADBEEF);
  SharpScaler scaler;
  scaler.Configure(sw, sh, dw, dh);
  scaler.SetOutputShared(true);
  for (const int x : {0, 7, 132, 301}) {
    const int w = std::min(sw - x, 19 + x / 2);
    std::vector<uint32_t> before = shared;
    const PixelRect written = scaler.Scale(src.data(), sw, shared.data() + 3, pitch, {x, 0, w, sh});
    for (int y = 0; y < dh; ++y) {
      for (int xx = 0; xx < pitch; ++xx) {
        const size_t at = static_cast<size_t>(y) * pitch + xx;
        const int ox = xx - 3;
        const bool inside = ox >= written.x && ox < written.x + written.w && y >= written.y && y < written.y + written.h;
        ASSERT_EQ(shared[at], inside ? whole[static_cast<size_t>(y) * dw + ox] : before[at]) << x << ": " << xx << "," << y;
      }
    }
  }
}

// A canvas's pixels: R, G, B, A bytes in memory, opaque. Scaling them with an
// opaque top byte gives the XRGB scaling's pixels in that order, blended
// ones too, at sizes that blend one way, both ways, shrink or copy.
TEST(ScaleSharpRegion, OpaqueRgbaPixelsScaleAsXrgbOnes) {
  const auto rgba = [](uint32_t xrgb) {
    return 0xFF000000u | ((xrgb & 0xFFu) << 16) | (xrgb & 0xFF00u) | ((xrgb >> 16) & 0xFFu);
  };
  struct Case {
    int sw, sh, dw, dh;
  };
  for (const Case& c : {Case{320, 200, 1032, 774}, Case{640, 480, 1280, 960}, Case{720, 400, 1032, 774},
                        Case{640, 350, 640, 700}, Case{640, 480, 500, 333}}) {
    std::mt19937 rng(static_cast<unsigned>(c.dw + c.sh));
    const std::vector<uint32_t> src = RandomPicture(c.sw, c.sh, rng);
    std::vector<uint32_t> src_rgba(src.size());
    std::transform(src.begin(), src.end(), src_rgba.begin(), rgba);
    const std::vector<uint32_t> xrgb = Scale(src, c.sw, c.sh, c.dw, c.dh);
    std::vector<uint32_t> out(xrgb.size(), 0xDEADBEEF);
    SharpScaler scaler;
    scaler.Configure(c.sw, c.sh, c.dw, c.dh);
    scaler.SetOpaque(true);
    for (int y = 0; y < c.sh; y += 16) scaler.Scale(src_rgba.data(), c.sw, out.data(), c.dw, {0, y, c.sw, 16});
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i], rgba(xrgb[i])) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << i;
    }
  }
}

TEST(ScaleSharpRegion, AnEmptyOrOutsideChangeWritesNothing) {
  const std::vector<uint32_t> src(16, kWhite);
  std::vector<uint32_t> out(64, 5);
  EXPECT_TRUE(ScaleSharpRegion(src.data(), 4, 4, 4, out.data(), 8, 8, 8, {}).empty());
  EXPECT_TRUE(ScaleSharpRegion(src.data(), 4, 4, 4, out.data(), 8, 8, 8, {4, 0, 3, 3}).empty());
  EXPECT_TRUE(ScaleSharpRegion(src.data(), 4, 4, 4, out.data(), 0, 8, 8, {0, 0, 4, 4}).empty());
  EXPECT_EQ(out, std::vector<uint32_t>(64, 5));
  // A change hanging over the edge is clipped to the picture.
  EXPECT_EQ(ScaleSharpRegion(src.data(), 4, 4, 4, out.data(), 8, 8, 8, {-2, 3, 3, 9}), (PixelRect{0, 6, 2, 2}));
}

// The scaler's rounding spelled out: per axis, a tap's weight in 1/256 is the
// rounded running share of the output pixel minus the share before it; the
// pixel is the sum over both axes, rounded once.
std::vector<uint32_t> ReferenceScale(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh) {
  const auto taps = [](int s, int d, int o) {
    std::vector<std::pair<int, int64_t>> out;
    const int64_t a = int64_t{o} * s, b = a + s;
    int64_t covered = 0, before = 0;
    for (int64_t j = a / d; j * d < b; ++j) {
      covered += std::min(b, (j + 1) * d) - std::max(a, j * d);
      const int64_t rounded = (covered * 256 + s / 2) / s;
      out.emplace_back(static_cast<int>(j), rounded - before);
      before = rounded;
    }
    return out;
  };
  std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
  for (int oy = 0; oy < dh; ++oy) {
    const auto ty = taps(sh, dh, oy);
    for (int ox = 0; ox < dw; ++ox) {
      const auto tx = taps(sw, dw, ox);
      uint32_t pixel = 0;
      for (int shift : {0, 8, 16}) {
        int64_t sum = 0;
        for (const auto& [j, wy] : ty) {
          for (const auto& [i, wx] : tx) sum += wy * wx * ((src[static_cast<size_t>(j) * sw + i] >> shift) & 0xFF);
        }
        pixel |= static_cast<uint32_t>((sum + 32768) >> 16) << shift;
      }
      out[static_cast<size_t>(oy) * dw + ox] = pixel;
    }
  }
  return out;
}

// Rows equal to the one above are scaled once a run; a row that differs in
// one pixel only, inside or outside the part scaled, must still be its own.
TEST(ScaleSharpRegion, RowsThatRepeatGiveTheAreaWeightsOwnPixels) {
  std::mt19937 rng(5);
  struct Size {
    int sw, sh, dw, dh;
  };
  const Size sizes[] = {{320, 200, 1200, 900}, {32, 20, 288, 216}, {72, 40, 100, 75}, {13, 11, 41, 23},
                        {16, 10, 5, 3},       {40, 30, 40, 77},   {9, 7, 20, 8}};
  for (const Size& s : sizes) {
    std::vector<uint32_t> src = RandomPicture(s.sw, s.sh, rng);
    for (int y = 1; y < s.sh; ++y) {
      uint32_t* row = src.data() + static_cast<size_t>(y) * s.sw;
      switch (rng() % 4) {
        case 0: break;  // a new row
        case 1: std::copy_n(row - s.sw, s.sw, row); row[rng() % s.sw] ^= 1u << (rng() % 24); break;
        default: std::copy_n(row - s.sw, s.sw, row); break;
      }
    }
    const std::vector<uint32_t> want = ReferenceScale(src, s.sw, s.sh, s.dw, s.dh);
    ASSERT_EQ(Scale(src, s.sw, s.sh, s.dw, s.dh), want) << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
    SharpScaler scaler;
    scaler.Configure(s.sw, s.sh, s.dw, s.dh);
    for (int round = 0; round < 40; ++round) {
      const int x = static_cast<int>(rng() % s.sw), y = static_cast<int>(rng() % s.sh);
      const PixelRect changed{x, y, 1 + static_cast<int>(rng() % (s.sw - x)), 1 + static_cast<int>(rng() % (s.sh - y))};
      std::vector<uint32_t> out(want.size(), 0xDEADBEEF);
      const PixelRect written = scaler.Scale(src.data(), s.sw, out.data(), s.dw, changed);
      for (int yy = written.y; yy < written.y + written.h; ++yy) {
        for (int xx = written.x; xx < written.x + written.w; ++xx) {
          const size_t at = static_cast<size_t>(yy) * s.dw + xx;
          ASSERT_EQ(out[at], want[at]) << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh << " at " << xx << "," << yy;
        }
      }
    }
  }
}

}  // namespace
}  // namespace glimpt

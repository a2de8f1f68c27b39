/*
 * Chooses a colour depth from what the environment and terminfo report, and maps RGB colours to
 * palette entries by the smallest squared distance over the three channels. Nearest256 weighs one
 * candidate from the colour cube against one from the grey ramp, while Nearest16 tries all the
 * basic colours. The functions keep no state.
 */
#include "terminal/terminal_colours.h"

#include <array>
#include <cstdlib>

namespace glimpt {

namespace {

int Red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int Green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int Blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

int DistanceSquared(uint32_t a, uint32_t b) {
  const int dr = Red(a) - Red(b), dg = Green(a) - Green(b), db = Blue(a) - Blue(b);
  return dr * dr + dg * dg + db * db;
}

// The levels of the 6 x 6 x 6 colour cube (entries 16 to 231).
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The strict comparison leaves a tie with the lower level: 115 lies 20 from both 95 and 135 and
// gives index 1.
int NearestCubeLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  }
  return best;
}

uint32_t RgbOf(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// The basic colours in the terminal's order, as the PC shows them.
constexpr std::array<uint32_t, 16> kBasicColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

}  // namespace

ColourDepth ColourDepthOf(std::string_view colorterm, std::string_view term, int terminfo_colours) {
  // COLORTERM is tested first, so it wins over a TERM name or colour count that promises less.
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::Direct;
  if (term.find("256col") != std::string_view::npos || terminfo_colours >= 256) return ColourDepth::Indexed256;
  return ColourDepth::Basic16;
}

int Nearest256(uint32_t rgb) {
  const int r = NearestCubeLevel(Red(rgb)), g = NearestCubeLevel(Green(rgb)), b = NearestCubeLevel(Blue(rgb));
  const int cube = 16 + 36 * r + 6 * g + b;
  // The grey ramp (232 to 255: 8, 18, ..., 238) for colours near grey.
  const int mean = (Red(rgb) + Green(rgb) + Blue(rgb)) / 3;
  // Rounds to the nearest step: a mean of 100 gives 97 / 10 = 9, which is level 98 and entry 241.
  const int step = mean < 8 ? 0 : mean > 238 ? 23 : (mean - 8 + 5) / 10;
  const int level = 8 + 10 * step;
  const int grey = 232 + step;
  const uint32_t cube_rgb = RgbOf(kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
  // The grey must be strictly nearer; black is 8 away from the darkest grey on each channel but
  // exact in the cube, so it gives 16.
  return DistanceSquared(rgb, RgbOf(level, level, level)) < DistanceSquared(rgb, cube_rgb) ? grey : cube;
}

int Nearest16(uint32_t rgb) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (DistanceSquared(rgb, kBasicColours[i]) < DistanceSquared(rgb, kBasicColours[best])) best = i;
  }
  return best;
}

}  // namespace glimpt

#include "display/palette.h"

namespace glimpt {

Dac DacOfEgaColour(int ega_colour) {
  // Each gun has a primary bit worth two thirds and a secondary bit worth one third.
  auto gun = [ega_colour](int primary_bit, int secondary_bit) {
    return static_cast<uint8_t>(((ega_colour >> primary_bit) & 1) * 42 + ((ega_colour >> secondary_bit) & 1) * 21);
  };
  return {gun(2, 5), gun(1, 4), gun(0, 3)};
}

const std::array<uint8_t, 16>& DefaultEgaPalette() {
  static const std::array<uint8_t, 16> palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return palette;
}

namespace {

// The 216 colours of the standard 256-colour palette after the 16 EGA colours
// and the 16 greys: three intensities by three saturations, each a wheel of 24
// hues from blue through magenta, red, yellow, green and cyan.
void AddColourWheels(ColourTable& table) {
  static const uint8_t kLevels[3][3][5] = {
      {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
      {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
      {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
  };
  int index = 32;
  for (const auto& intensity : kLevels) {
    for (const auto& levels : intensity) {
      const uint8_t lo = levels[0];
      const uint8_t hi = levels[4];
      // One component rises, one is full, then the full one falls: 24 steps.
      for (int step = 0; step < 24; ++step) {
        const int phase = step / 4;
        const uint8_t up = levels[step % 4];
        const uint8_t down = levels[4 - step % 4];
        Dac c;
        switch (phase) {
          case 0: c = {up, lo, hi}; break;    // blue to magenta
          case 1: c = {hi, lo, down}; break;  // magenta to red
          case 2: c = {hi, up, lo}; break;    // red to yellow
          case 3: c = {down, hi, lo}; break;  // yellow to green
          case 4: c = {lo, hi, up}; break;    // green to cyan
          default: c = {lo, down, hi}; break; // cyan to blue
        }
        table[index++] = c;
      }
    }
  }
}

}  // namespace

ColourTable DefaultColours(DisplayMode mode) {
  ColourTable table{};
  const auto& ega = DefaultEgaPalette();
  for (int i = 0; i < 16; ++i) table[i] = DacOfEgaColour(ega[i]);
  if (mode == DisplayMode::Vga320x200x256) {
    static const uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) table[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
    AddColourWheels(table);  // 32 to 247; 248 to 255 stay black
  }
  return table;
}

bool IsVgaPaletteValue(int64_t value) {
  if (value < 0 || value > 0x3F3F3F) return false;
  return (value & 0xC0C0C0) == 0;
}

}  // namespace glimpt

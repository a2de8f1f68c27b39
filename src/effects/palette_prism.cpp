#include <algorithm>
#include <cstdint>
#include <span>

#include "effects/effects.h"

namespace glimpt {

namespace {

// Palette value units of the components a ramp lights.
constexpr int32_t kRed = 1;
constexpr int32_t kGreen = 256;
constexpr int32_t kBlue = 65536;

// The hues of the prism palette, each brightening from 31 to 63 and back.
constexpr int32_t kPrismHues[] = {
    kRed, kRed + kBlue, kBlue, kGreen, kRed + kGreen, kGreen + kBlue, kRed + kGreen + kBlue,
};

// Orange: red at the level, green at half of it.
int32_t OrangeAt(int32_t c) { return kRed * c + kGreen * (c / 2); }

}  // namespace

void PalettePrism(Machine& m, PaletteTable& palette_table, const int16_t& delay,
                  const int16_t& color_interval) {
  int32_t position = 0;
  for (const int32_t hue : kPrismHues) {
    for (int32_t c = 31; c <= 63; c += 2) palette_table[position++] = hue * c;
    for (int32_t c = 63; c >= 31; c -= 2) palette_table[position++] = hue * c;
  }
  // Orange takes steps of 4, so its run fits the last 18 entries.
  for (int32_t c = 31; c <= 63; c += 4) palette_table[position++] = OrangeAt(c);
  for (int32_t c = 63; c >= 31; c -= 4) palette_table[position++] = OrangeAt(c);

  m.SetMode(DisplayMode::Vga320x200x256);
  palette_table[0] = 0;  // the background stays black
  m.SetPaletteAll(std::span<const int32_t>(palette_table.data(), 256));

  // Only a hand-written settings file can hold an interval below 1; it counts
  // as 1, so every sweep ends. Read at each sweep: a nested handler may change it.
  const auto step = [&] { return std::max<int32_t>(1, color_interval); };

  // The colour index runs on across sweeps and fans; 0 only for the first line.
  int32_t colour = 0;
  const auto next_colour = [&] {
    ++colour;
    if (colour == 256) colour = 1;
  };

  for (;;) {
    // No seeding: the fans continue whatever sequence the generator is in.
    const int32_t centre_x = static_cast<int32_t>(Floor(m.Random() * 320));
    const int32_t centre_y = static_cast<int32_t>(Floor(m.Random() * 200));

    // Top edge, left to right.
    for (int32_t e = 0, i = step(); e <= 320; e += i) {
      m.DrawLine(At(centre_x, centre_y), At(e, 0), colour);
      m.Pause(delay);
      next_colour();
    }
    if (!m.PollKey().empty()) return;

    // Right edge, top to bottom, just beyond the last column.
    for (int32_t e = 0, i = step(); e <= 200; e += i) {
      m.DrawLine(At(centre_x, centre_y), At(320, e), colour);
      m.Pause(delay);
      next_colour();
    }
    if (!m.PollKey().empty()) return;

    // Bottom edge, right to left, just below the last row.
    for (int32_t e = 320, i = step(); e >= 0; e -= i) {
      m.DrawLine(At(centre_x, centre_y), At(e, 200), colour);
      m.Pause(delay);
      next_colour();
    }
    if (!m.PollKey().empty()) return;

    // Left edge, bottom to top.
    for (int32_t e = 200, i = step(); e >= 0; e -= i) {
      m.DrawLine(At(centre_x, centre_y), At(0, e), colour);
      m.Pause(delay);
      next_colour();
    }
    m.Pause(delay);
    if (!m.PollKey().empty()) return;
  }
}

}  // namespace glimpt

#include <cstdint>
#include <span>

#include "effects/effects.h"

namespace glimpt {

namespace {

// Palette value units of the components a ramp lights.
constexpr int32_t kRed = 1;
constexpr int32_t kGreen = 256;
constexpr int32_t kBlue = 65536;

// One ramp of the pillar palette: the lit components, the darkest level and
// whether it brightens (up to 63) or darkens (from 63).
struct PillarRamp {
  int32_t components;
  int16_t low;
  bool rising;
};

// Seven bands, each brightening then darkening, so every band reads as a lit
// cylinder; 63 stands twice at each peak.
constexpr PillarRamp kPillarRamps[] = {
    {kRed, 27, true},
    {kRed, 27, false},
    {kBlue, 27, true},
    {kBlue, 27, false},
    {kGreen, 29, true},
    {kGreen, 29, false},
    {kBlue + kRed, 29, true},
    {kBlue + kRed, 29, false},
    {kGreen + kRed, 29, true},
    {kGreen + kRed, 29, false},
    {kBlue + kGreen, 29, true},
    {kBlue + kGreen, 29, false},
    {kBlue + kGreen + kRed, 29, true},
    {kBlue + kGreen + kRed, 29, false},
};

}  // namespace

void ThreeDPillars(Machine& m, PaletteTable& palette_table) {
  // The ramps fill entries 0 to 255 exactly; entry 256 is not ours.
  int16_t index = 0;
  for (const PillarRamp& ramp : kPillarRamps) {
    if (ramp.rising) {
      for (int16_t c = ramp.low; c <= 63; c += 2) palette_table[index++] = ramp.components * c;
    } else {
      for (int16_t c = 63; c >= ramp.low; c -= 2) palette_table[index++] = ramp.components * c;
    }
  }

  m.SetMode(DisplayMode::Vga320x200x256);
  m.SetPaletteAll(std::span<const int32_t>(palette_table.data(), 256));

  int16_t a = 1;
  int16_t b = 1;
  for (;;) {
    // The column at 320 is off the screen but advances a like the others.
    for (int16_t x = 0; x <= 320; ++x) {
      ++a;
      m.DrawLine(At(x, 0), At(x, 200), a + b);
      if (a > 255) a = 0;
      if (!m.PollKey().empty()) return;
    }
    a = 0;
    ++b;
    if (b > 255) b = 0;
    if (!m.PollKey().empty()) return;
  }
}

}  // namespace glimpt

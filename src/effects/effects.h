// The entry operations of the ten effects. Each runs until PollKey returns a
// key; settings are references into the shell's Settings, read where used.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "effects/records.h"

namespace glimpt {

// F1: shaded pillars in the 256-colour mode; fills palette_table 0 to 255.
void ThreeDPillars(Machine& m, PaletteTable& palette_table);
// F2: a wire-frame pyramid drifting on two flipped pages.
void FloatingPyramid(Machine& m);
// F3: the night sky and skyline with the moon and flying objects.
void NightMoon(Machine& m, const int16_t& delay);
// F4: trails of filled discs, then a wipe.
void CrazyCircles(Machine& m, const int16_t& delay);
// F5: an analogue clock face and the running time text.
void TimeDisplay(Machine& m);
// F6: rosettes of turned triangles.
void Trigonometry(Machine& m, const int16_t& delay);
// F7: pixels in the fifteen colours, wiped every 6000.
void PixelsRUs(Machine& m, const int16_t& delay);
// F8: growing and shrinking rings of circles.
void MovingTargets(Machine& m, const int16_t& delay);
// F9: fans of lines in the sixteen colours.
void SixteenColorPrism(Machine& m, const int16_t& delay, const int16_t& color_interval,
                       const int16_t& color_speed);
// F10: fans of lines walking through a palette of sixteen ramps.
void PalettePrism(Machine& m, PaletteTable& palette_table, const int16_t& delay, const int16_t& color_interval);

}  // namespace glimpt

// The records that the shell owns for the whole run and lends to the effects.
#pragma once

#include <array>
#include <cstdint>

namespace glimpt {

// The three settings kept in the settings file.
struct Settings {
  int16_t Delay = 0;          // pause length in loop iterations
  int16_t ColorInterval = 0;  // spacing of the prism fans' line ends
  int16_t ColorSpeed = 0;     // after which edge positions 16 Color Prism changes colour
};

// Palette values 65536 * blue + 256 * green + red (components 0 to 63),
// entries 0 to 256, all zero at start.
using PaletteTable = std::array<int32_t, 257>;

}  // namespace glimpt

// Colours: the EGA 64-colour set, the default palettes of each mode, and the
// checks on palette values.
#pragma once

#include <array>
#include <cstdint>

#include "display/modes.h"

namespace glimpt {

// A colour as the VGA DAC holds it: 6 bits per component.
struct Dac {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Dac&) const = default;
};

// A colour as a host shows it: 8 bits per component.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours of the attributes of the current mode (16 or 256 used).
using ColourTable = std::array<Dac, 256>;

// The DAC colour of an EGA colour number 0..63 (bits rgbRGB).
Dac DacOfEgaColour(int ega_colour);
// The 8-bit component of a 6-bit one, as a VGA DAC shows it.
inline uint8_t Expand6To8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
inline Rgb RgbOfDac(Dac d) { return {Expand6To8(d.r), Expand6To8(d.g), Expand6To8(d.b)}; }

// The EGA colour numbers of the default 16-attribute palette.
const std::array<uint8_t, 16>& DefaultEgaPalette();
// The colours a mode starts with.
ColourTable DefaultColours(DisplayMode mode);

// True when value is a VGA palette value: 65536 * blue + 256 * green + red,
// each component 0 to 63.
bool IsVgaPaletteValue(int64_t value);
// The DAC colour of a VGA palette value (which must be valid).
inline Dac DacOfVgaValue(int64_t value) {
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
          static_cast<uint8_t>((value >> 16) & 0xFF)};
}

}  // namespace glimpt

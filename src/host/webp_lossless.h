// A quick lossless WebP (VP8L) encoder for pictures of few colours, as
// recordings show them: the colours go into a palette (indices packed 2, 4
// or 8 to a pixel where they are few), and each pixel is a literal or a copy
// of the run to its left or of the row above, with one prefix code per
// channel. libwebp's own encoder searches much harder and costs ten to a
// hundred times as long for these pictures, which its search makes little
// smaller.
#pragma once

#include <cstdint>
#include <vector>

namespace glimpt {

// The most colours EncodePaletteLossless takes.
inline constexpr int kMaxPaletteColours = 256;

// Encodes the w x h ARGB pixels (rows stride pixels apart; 1 <= w, h <= 16384)
// as a complete still WebP file into out; false, with out unchanged, when
// they hold more than kMaxPaletteColours colours.
bool EncodePaletteLossless(const uint32_t* argb, int w, int h, int stride, std::vector<uint8_t>& out);

}  // namespace glimpt

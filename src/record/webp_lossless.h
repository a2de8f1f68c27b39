// A quick lossless WebP (VP8L) encoder for pictures as recordings show
// them: up to 256 colours go into a palette (indices packed 2, 4 or 8 to a
// pixel where they are few), and each pixel is a literal or a copy of the
// run to its left, of the row above, or of the three rows above shifted up to
// 8 pixels (slanted lines scaled up), with one prefix code per channel.
// libwebp's own encoder searches much harder and costs ten to a hundred times
// as long for these pictures, which its search makes little smaller.
#pragma once

#include <cstdint>
#include <vector>

namespace glimpt {

// The most colours a palette holds; pictures of more are coded colour by
// colour, with a cache of recent colours.
inline constexpr int kMaxPaletteColours = 256;

// Encodes the w x h ARGB pixels (rows stride pixels apart; 1 <= w, h <= 16384)
// as a complete still lossless WebP file into out.
void EncodeQuickLossless(const uint32_t* argb, int w, int h, int stride, std::vector<uint8_t>& out);

}  // namespace glimpt

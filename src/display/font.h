// The IBM PC character sets in code page 437 order, embedded at build time.
#pragma once

#include <cstdint>

namespace glimpt {

struct Font {
  int width;               // 8
  int height;              // 8, 14 or 16
  const uint8_t* glyphs;   // 256 * height bytes; bit 7 of a byte is the leftmost pixel

  // The pixel row of a character, bit 7 leftmost.
  uint8_t RowBits(uint8_t code, int row) const { return glyphs[code * height + row]; }
};

// The 8 x 8 set of the 200-line modes.
const Font& Font8x8();
// The 8 x 14 set of the 350-line mode.
const Font& Font8x14();
// The 8 x 16 set of the 480-line mode and of text mode.
const Font& Font8x16();
// A text-mode row, 9 pixels wide (bit 8 leftmost), from the VGA's 9 x 16 set:
// the glyphs the VGA draws for the 9-dot cell (M, T, V, W, X, 0, ...) and,
// for the rest, the 8 x 16 glyph with the ninth column a copy of the eighth
// for the line-drawing codes 0xC0 to 0xDF and blank otherwise.
uint16_t TextModeRowBits(uint8_t code, int row);

}  // namespace glimpt

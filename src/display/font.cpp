/*
 * Hands out the embedded glyph tables as views built on first use and shared afterwards; the glyph
 * bytes are never copied.
 */
#include "display/font.h"

namespace glimpt {

extern const uint8_t kFont8x8Data[256 * 8];
extern const uint8_t kFont8x14Data[256 * 14];
extern const uint8_t kFont8x16Data[256 * 16];
extern const uint16_t kFont9x16Data[256 * 16];

const Font& Font8x8() {
  static const Font font{8, 8, kFont8x8Data};
  return font;
}
const Font& Font8x14() {
  static const Font font{8, 14, kFont8x14Data};
  return font;
}
const Font& Font8x16() {
  static const Font font{8, 16, kFont8x16Data};
  return font;
}

// Sixteen rows per code, so code 65, row 2 reads entry 1042; row must be 0 to 15.
uint16_t TextModeRowBits(uint8_t code, int row) { return kFont9x16Data[code * 16 + row]; }

}  // namespace glimpt

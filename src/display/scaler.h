// The sharp scaler: the shown picture into any output size. Each output pixel
// is the area-weighted average of the source pixels it covers, so no source
// row or column is ever lost, every source pixel covers the same size on
// screen to within one output pixel, and only output pixels that a source
// edge crosses are blended. An integer multiple is an exact copy.
#pragma once

#include <cstdint>

namespace glimpt {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Scales the XRGB picture src (src_w x src_h, src_pitch pixels a row) into
// dst (dst_w x dst_h, dst_pitch pixels a row).
void ScaleSharp(const uint32_t* src, int src_w, int src_h, int src_pitch, uint32_t* dst, int dst_w, int dst_h,
                int dst_pitch);

}  // namespace glimpt

#include "display/scaler.h"

#include <cstddef>
#include <vector>

namespace glimpt {

namespace {

// The source pixels one output pixel covers along an axis, with their
// overlaps in units where a source pixel is `out` long and an output pixel
// `in` long (so the weights of one output pixel add up to `in`).
struct Tap {
  int index;
  int64_t weight;
};

std::vector<std::vector<Tap>> AxisTaps(int in, int out) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(out));
  for (int i = 0; i < out; ++i) {
    const int64_t begin = int64_t{i} * in, end = begin + in;
    for (int64_t j = begin / out; j * out < end; ++j) {
      const int64_t lo = j * out > begin ? j * out : begin;
      const int64_t hi = (j + 1) * out < end ? (j + 1) * out : end;
      if (hi > lo) taps[static_cast<size_t>(i)].push_back({static_cast<int>(j), hi - lo});
    }
  }
  return taps;
}

}  // namespace

void ScaleSharp(const uint32_t* src, int src_w, int src_h, int src_pitch, uint32_t* dst, int dst_w, int dst_h,
                int dst_pitch) {
  if (src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0) return;
  const auto xt = AxisTaps(src_w, dst_w);
  const auto yt = AxisTaps(src_h, dst_h);
  const int64_t total = int64_t{src_w} * src_h;
  for (int y = 0; y < dst_h; ++y) {
    for (int x = 0; x < dst_w; ++x) {
      int64_t r = 0, g = 0, b = 0;
      for (const Tap& ty : yt[static_cast<size_t>(y)]) {
        const uint32_t* row = src + static_cast<size_t>(ty.index) * static_cast<size_t>(src_pitch);
        for (const Tap& tx : xt[static_cast<size_t>(x)]) {
          const int64_t w = ty.weight * tx.weight;
          const uint32_t c = row[tx.index];
          r += w * ((c >> 16) & 0xff);
          g += w * ((c >> 8) & 0xff);
          b += w * (c & 0xff);
        }
      }
      const auto channel = [&](int64_t sum) { return static_cast<uint32_t>((sum + total / 2) / total); };
      dst[static_cast<size_t>(y) * static_cast<size_t>(dst_pitch) + static_cast<size_t>(x)] =
          (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
  }
}

}  // namespace glimpt

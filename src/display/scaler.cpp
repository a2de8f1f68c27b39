#include "display/scaler.h"

#include <algorithm>
#include <cstddef>

namespace glimpt {

namespace {

// Weights are in 1/256: exact enough for 8-bit channels, and a weighted sum
// over both axes of 16-bit intermediates still fits 32 bits.
constexpr int kWeightBits = 8;
constexpr int64_t kWeightOne = int64_t{1} << kWeightBits;

inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// One output pixel of a row from its horizontal taps, at 8 bits.
inline uint32_t BlendTaps(const uint32_t* src_row, int first, int count, const uint16_t* weight) {
  uint32_t r = 0, g = 0, b = 0;
  for (int k = 0; k < count; ++k) {
    const uint32_t c = src_row[first + k];
    const uint32_t w = weight[k];
    r += ((c >> 16) & 0xFF) * w;
    g += ((c >> 8) & 0xFF) * w;
    b += (c & 0xFF) * w;
  }
  constexpr uint32_t half = kWeightOne / 2;
  return Pack((r + half) >> kWeightBits, (g + half) >> kWeightBits, (b + half) >> kWeightBits);
}

// A plain loop rather than memcpy: glibc's large-copy path (rep movsb) is many
// times slower into a window's or texture's memory on some machines.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void CopyPixels(const uint32_t* __restrict from, uint32_t* __restrict to, int count) {
  for (int i = 0; i < count; ++i) to[i] = from[i];
}

void GatherPixels(const uint32_t* __restrict src_row, const int32_t* __restrict first, uint32_t* __restrict out,
                  int x0, int x1) {
  for (int x = x0; x < x1; ++x) out[x] = src_row[first[x]];
}

// out = (a * wa + b * wb) at 16 bits a channel, rounded back to 8 bits.
void BlendTwoRows(const uint16_t* __restrict a, const uint16_t* __restrict b, uint32_t wa, uint32_t wb,
                  uint32_t* __restrict out, int x0, int x1) {
  constexpr uint32_t half = uint32_t{1} << (2 * kWeightBits - 1);
  for (int x = x0; x < x1; ++x) {
    const size_t i = static_cast<size_t>(x) * 4;
    const uint32_t r = (a[i] * wa + b[i] * wb + half) >> (2 * kWeightBits);
    const uint32_t g = (a[i + 1] * wa + b[i + 1] * wb + half) >> (2 * kWeightBits);
    const uint32_t bl = (a[i + 2] * wa + b[i + 2] * wb + half) >> (2 * kWeightBits);
    out[x] = Pack(r, g, bl);
  }
}

void BlendRows(const uint16_t* const* rows, const uint16_t* weight, int count, uint32_t* __restrict out, int x0,
               int x1) {
  constexpr uint32_t half = uint32_t{1} << (2 * kWeightBits - 1);
  for (int x = x0; x < x1; ++x) {
    const size_t i = static_cast<size_t>(x) * 4;
    uint32_t r = half, g = half, b = half;
    for (int k = 0; k < count; ++k) {
      r += rows[k][i] * uint32_t{weight[k]};
      g += rows[k][i + 1] * uint32_t{weight[k]};
      b += rows[k][i + 2] * uint32_t{weight[k]};
    }
    out[x] = Pack(r >> (2 * kWeightBits), g >> (2 * kWeightBits), b >> (2 * kWeightBits));
  }
}

}  // namespace

// Output pixel i covers [i * source, (i + 1) * source) and source pixel j
// covers [j * output, (j + 1) * output) on a common axis of source * output
// units. A tap's weight is its share of the output pixel, rounded so that the
// running sum is rounded: the weights of each pixel add up to exactly one, and
// a flat area stays flat.
void SharpScaler::BuildTaps(int source, int output, Taps& t) {
  t.first.assign(static_cast<size_t>(output), 0);
  t.count.assign(static_cast<size_t>(output), 0);
  t.offset.assign(static_cast<size_t>(output), 0);
  t.weight.clear();
  t.max_count = 0;
  t.pure = true;
  const int64_t s = source, d = output;
  for (int64_t i = 0; i < d; ++i) {
    const int64_t a = i * s, b = a + s;
    int64_t covered = 0, rounded_before = 0;
    int first = -1, count = 0;
    t.offset[i] = static_cast<int32_t>(t.weight.size());
    for (int64_t j = a / d; j <= (b - 1) / d; ++j) {
      covered += std::min(b, (j + 1) * d) - std::max(a, j * d);
      const int64_t rounded = (covered * kWeightOne + s / 2) / s;
      const auto w = static_cast<uint16_t>(rounded - rounded_before);
      rounded_before = rounded;
      if (count == 0 && w == 0) continue;  // a sliver too thin to count
      if (count == 0) first = static_cast<int>(j);
      t.weight.push_back(w);
      ++count;
    }
    while (count > 1 && t.weight.back() == 0) {
      t.weight.pop_back();
      --count;
    }
    t.first[i] = first;
    t.count[i] = count;
    t.max_count = std::max(t.max_count, count);
    if (count != 1) t.pure = false;
  }
}

void SharpScaler::Configure(int src_w, int src_h, int dst_w, int dst_h) {
  if (src_w == src_w_ && src_h == src_h_ && dst_w == dst_w_ && dst_h == dst_h_) return;
  src_w_ = std::max(src_w, 0);
  src_h_ = std::max(src_h, 0);
  dst_w_ = std::max(dst_w, 0);
  dst_h_ = std::max(dst_h, 0);
  if (src_w_ == 0 || src_h_ == 0 || dst_w_ == 0 || dst_h_ == 0) {
    src_w_ = src_h_ = dst_w_ = dst_h_ = 0;
    return;
  }
  BuildTaps(src_w_, dst_w_, x_taps_);
  BuildTaps(src_h_, dst_h_, y_taps_);
  row_.assign(static_cast<size_t>(dst_w_), 0);
  // A vertical blend takes at most max_count consecutive source rows, so
  // that many slots (one more for a sliding window) never evict a row in use.
  const int slots = y_taps_.max_count + 1;
  wide_rows_.assign(static_cast<size_t>(slots) * dst_w_ * 4, 0);
  wide_row_source_.assign(static_cast<size_t>(slots), -1);
}

void SharpScaler::OutputRange(int source, int output, int from, int to, int& out_from, int& out_to) {
  const int64_t s = source, d = output;
  out_from = static_cast<int>(from * d / s);
  out_to = static_cast<int>((to * d + s - 1) / s);
}

PixelRect SharpScaler::OutputRect(PixelRect changed) const {
  changed = ClipTo(changed, src_w_, src_h_);
  if (changed.empty()) return {};
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  OutputRange(src_w_, dst_w_, changed.x, changed.x + changed.w, x0, x1);
  OutputRange(src_h_, dst_h_, changed.y, changed.y + changed.h, y0, y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

void SharpScaler::ScaleRowPure(const uint32_t* src_row, uint32_t* out, int x0, int x1) const {
  const Taps& t = x_taps_;
  if (t.pure) {
    GatherPixels(src_row, t.first.data(), out, x0, x1);
    return;
  }
  for (int x = x0; x < x1; ++x) {
    out[x] = t.count[x] == 1 ? src_row[t.first[x]] : BlendTaps(src_row, t.first[x], t.count[x], &t.weight[t.offset[x]]);
  }
}

// The source row weighted horizontally, at 16 bits a channel (R, G, B, unused).
const uint16_t* SharpScaler::WideRow(const uint32_t* src, int src_pitch, int source_row, int x0, int x1) {
  const size_t slot = static_cast<size_t>(source_row) % wide_row_source_.size();
  uint16_t* out = wide_rows_.data() + slot * static_cast<size_t>(dst_w_) * 4;
  if (wide_row_source_[slot] == source_row) return out;
  wide_row_source_[slot] = source_row;
  const uint32_t* row = src + static_cast<size_t>(source_row) * src_pitch;
  const Taps& t = x_taps_;
  for (int x = x0; x < x1; ++x) {
    uint32_t r = 0, g = 0, b = 0;
    const uint16_t* w = &t.weight[t.offset[x]];
    for (int k = 0; k < t.count[x]; ++k) {
      const uint32_t c = row[t.first[x] + k];
      r += ((c >> 16) & 0xFF) * w[k];
      g += ((c >> 8) & 0xFF) * w[k];
      b += (c & 0xFF) * w[k];
    }
    uint16_t* p = out + static_cast<size_t>(x) * 4;
    p[0] = static_cast<uint16_t>(r);
    p[1] = static_cast<uint16_t>(g);
    p[2] = static_cast<uint16_t>(b);
    p[3] = 0;
  }
  return out;
}

PixelRect SharpScaler::Scale(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch, PixelRect changed) {
  const PixelRect out_rect = OutputRect(changed);
  if (out_rect.empty()) return {};
  const int x0 = out_rect.x, x1 = out_rect.x + out_rect.w;
  // The wide rows hold only this call's columns.
  std::fill(wide_row_source_.begin(), wide_row_source_.end(), -1);
  int pure_row_source = -1;
  row_pointers_.resize(static_cast<size_t>(y_taps_.max_count));
  const uint16_t** rows = row_pointers_.data();
  for (int y = out_rect.y; y < out_rect.y + out_rect.h; ++y) {
    uint32_t* out = dst + static_cast<size_t>(y) * dst_pitch;
    const int count = y_taps_.count[y];
    const int first = y_taps_.first[y];
    if (count == 1) {
      // Output rows of the same source row are the same row.
      if (first != pure_row_source) {
        ScaleRowPure(src + static_cast<size_t>(first) * src_pitch, row_.data(), x0, x1);
        pure_row_source = first;
      }
      CopyPixels(row_.data() + x0, out + x0, x1 - x0);
      continue;
    }
    const uint16_t* weight = &y_taps_.weight[y_taps_.offset[y]];
    const int n = count;
    for (int k = 0; k < n; ++k) rows[k] = WideRow(src, src_pitch, first + k, x0, x1);
    if (n == 2) {
      BlendTwoRows(rows[0], rows[1], weight[0], weight[1], out, x0, x1);
    } else {
      BlendRows(rows, weight, n, out, x0, x1);
    }
  }
  return out_rect;
}

void ScaleSharp(const uint32_t* src, int src_w, int src_h, int src_pitch, uint32_t* dst, int dst_w, int dst_h,
                int dst_pitch) {
  ScaleSharpRegion(src, src_w, src_h, src_pitch, dst, dst_w, dst_h, dst_pitch, {0, 0, src_w, src_h});
}

PixelRect ScaleSharpRegion(const uint32_t* src, int src_w, int src_h, int src_pitch, uint32_t* dst, int dst_w,
                           int dst_h, int dst_pitch, PixelRect changed) {
  SharpScaler scaler;
  scaler.Configure(src_w, src_h, dst_w, dst_h);
  return scaler.Scale(src, src_pitch, dst, dst_pitch, changed);
}

}  // namespace glimpt

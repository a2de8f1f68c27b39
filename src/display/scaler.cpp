#include "display/scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glimpt {

namespace {

// Weights are in 1/256: exact enough for 8-bit channels, and a weighted sum
// over both axes of 16-bit intermediates still fits 32 bits.
constexpr int kWeightBits = 8;
constexpr int64_t kWeightOne = int64_t{1} << kWeightBits;

// Pictures from this size on, in parts of this much and rows from this width
// on, are written with stores that bypass the caches.
constexpr int64_t kStreamBytes = int64_t{8} << 20;
constexpr int kStreamRow = 512;
constexpr int64_t kStreamPart = int64_t{1} << 20;
// Rows from this width on bypass the caches in memory another process reads.
constexpr int kSharedStreamRow = 128;

// top: the top byte of a blended pixel (0, or 0xFF000000 for opaque output).
inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t top) { return top | (r << 16) | (g << 8) | b; }

// A plain loop rather than memcpy: glibc's large-copy path (rep movsb) is many
// times slower into a window's or texture's memory on some machines.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void CopyPixels(const uint32_t* __restrict from, uint32_t* __restrict to, int count) {
  int i = 0;
  // Eight pixels a step, as two 16-byte moves (GCC at -O2 leaves the plain loop scalar).
  for (; i + 8 <= count; i += 8) {
    __builtin_memcpy(to + i, from + i, 16);
    __builtin_memcpy(to + i + 4, from + i + 4, 16);
  }
  for (; i < count; ++i) to[i] = from[i];
}

// The same for a picture too big to stay in the caches (a full screen's),
// which is written once and read by another process (the X server): stores
// that bypass the caches take neither the time to read each line first nor
// the room of what we will read again. Scale ends them with a fence.
void StreamPixels(const uint32_t* __restrict from, uint32_t* __restrict to, int count) {
#if defined(__SSE2__)
  int i = 0;
  for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0; ++i) to[i] = from[i];
  for (; i + 8 <= count; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 4));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + 4), b);
  }
  for (; i < count; ++i) to[i] = from[i];
#else
  CopyPixels(from, to, count);
#endif
}

void EndStreaming() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Output columns x0..x1 into out, which holds column x0 first (as the other
// row writers below).
void GatherPixels(const uint32_t* __restrict src_row, const int32_t* __restrict first, uint32_t* __restrict out,
                  int x0, int x1) {
  for (int x = x0; x < x1; ++x) out[x - x0] = src_row[first[x]];
}

// The same kept at 16 bits a channel, in planes of `stride` values.
template <int N>
void WideAcrossRow(const uint32_t* __restrict src_row, const int32_t* __restrict index,
                   const uint16_t* __restrict weight, int stride, uint16_t* __restrict out, int x0, int x1) {
  uint16_t* __restrict red = out;
  uint16_t* __restrict green = out + stride;
  uint16_t* __restrict blue = out + 2 * stride;
  for (int x = x0; x < x1; ++x) {
    uint32_t r = 0, g = 0, b = 0;
    for (int k = 0; k < N; ++k) {
      const uint32_t c = src_row[index[k * stride + x]];
      const uint32_t w = weight[k * stride + x];
      r += ((c >> 16) & 0xFF) * w;
      g += ((c >> 8) & 0xFF) * w;
      b += (c & 0xFF) * w;
    }
    red[x] = static_cast<uint16_t>(r);
    green[x] = static_cast<uint16_t>(g);
    blue[x] = static_cast<uint16_t>(b);
  }
}

using WideAcrossFunction = void (*)(const uint32_t*, const int32_t*, const uint16_t*, int, uint16_t*, int, int);

// Columns that take one source pixel each, at 16 bits a channel.
void WidePureColumns(const uint32_t* __restrict src_row, const int32_t* __restrict first, int stride,
                     uint16_t* __restrict out, int x0, int x1) {
  uint16_t* __restrict red = out;
  uint16_t* __restrict green = out + stride;
  uint16_t* __restrict blue = out + 2 * stride;
  for (int x = x0; x < x1; ++x) {
    const uint32_t c = src_row[first[x]];
    red[x] = static_cast<uint16_t>(((c >> 16) & 0xFF) << kWeightBits);
    green[x] = static_cast<uint16_t>(((c >> 8) & 0xFF) << kWeightBits);
    blue[x] = static_cast<uint16_t>((c & 0xFF) << kWeightBits);
  }
}

// A wide row (three planes of `stride`) rounded back to 8-bit pixels.
void PackWideRow(const uint16_t* __restrict wide, int stride, uint32_t* __restrict out, int x0, int x1,
                 uint32_t top) {
  constexpr uint32_t half = kWeightOne / 2;
  const uint16_t* __restrict red = wide;
  const uint16_t* __restrict green = wide + stride;
  const uint16_t* __restrict blue = wide + 2 * stride;
  for (int x = x0; x < x1; ++x) {
    out[x - x0] = Pack((red[x] + half) >> kWeightBits, (green[x] + half) >> kWeightBits,
                       (blue[x] + half) >> kWeightBits, top);
  }
}

// Source rows blended down into one row of source pixels (8-bit result),
// exact when the columns then take one source pixel each.
void DownRows(const uint32_t* const* rows, const uint16_t* weight, int count, uint32_t* __restrict out, int x0,
              int x1, uint32_t top) {
  constexpr uint32_t half = kWeightOne / 2;
  if (count == 2) {
    const uint32_t* __restrict a = rows[0];
    const uint32_t* __restrict b = rows[1];
    const uint32_t wa = weight[0], wb = weight[1];
    for (int x = x0; x < x1; ++x) {
      const uint32_t ca = a[x], cb = b[x];
      const uint32_t r = (((ca >> 16) & 0xFF) * wa + ((cb >> 16) & 0xFF) * wb + half) >> kWeightBits;
      const uint32_t g = (((ca >> 8) & 0xFF) * wa + ((cb >> 8) & 0xFF) * wb + half) >> kWeightBits;
      const uint32_t bl = ((ca & 0xFF) * wa + (cb & 0xFF) * wb + half) >> kWeightBits;
      out[x] = Pack(r, g, bl, top);
    }
    return;
  }
  for (int x = x0; x < x1; ++x) {
    uint32_t r = half, g = half, b = half;
    for (int k = 0; k < count; ++k) {
      const uint32_t c = rows[k][x];
      r += ((c >> 16) & 0xFF) * weight[k];
      g += ((c >> 8) & 0xFF) * weight[k];
      b += (c & 0xFF) * weight[k];
    }
    out[x] = Pack(r >> kWeightBits, g >> kWeightBits, b >> kWeightBits, top);
  }
}

// Wide rows (three planes of `stride`) blended down into output pixels.
void DownWideRows(const uint16_t* const* rows, const uint16_t* weight, int count, int stride,
                  uint32_t* __restrict out, int x0, int x1, uint32_t top) {
  constexpr int shift = 2 * kWeightBits;
  constexpr uint32_t half = uint32_t{1} << (shift - 1);
  if (count == 2) {
    const uint16_t* __restrict a = rows[0];
    const uint16_t* __restrict b = rows[1];
    const uint32_t wa = weight[0], wb = weight[1];
    for (int x = x0; x < x1; ++x) {
      const uint32_t r = (a[x] * wa + b[x] * wb + half) >> shift;
      const uint32_t g = (a[stride + x] * wa + b[stride + x] * wb + half) >> shift;
      const uint32_t bl = (a[2 * stride + x] * wa + b[2 * stride + x] * wb + half) >> shift;
      out[x - x0] = Pack(r, g, bl, top);
    }
    return;
  }
  for (int x = x0; x < x1; ++x) {
    uint32_t r = half, g = half, b = half;
    for (int k = 0; k < count; ++k) {
      r += rows[k][x] * uint32_t{weight[k]};
      g += rows[k][stride + x] * uint32_t{weight[k]};
      b += rows[k][2 * stride + x] * uint32_t{weight[k]};
    }
    out[x - x0] = Pack(r >> shift, g >> shift, b >> shift, top);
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
  x_width_ = x_taps_.max_count;
  x_index_.assign(static_cast<size_t>(x_width_) * dst_w_, 0);
  x_weight_.assign(static_cast<size_t>(x_width_) * dst_w_, 0);
  for (int x = 0; x < dst_w_; ++x) {
    for (int k = 0; k < x_width_; ++k) {
      const bool real = k < x_taps_.count[x];
      const size_t at = static_cast<size_t>(k) * dst_w_ + x;
      x_index_[at] = x_taps_.first[x] + (real ? k : x_taps_.count[x] - 1);
      x_weight_[at] = real ? x_taps_.weight[x_taps_.offset[x] + k] : 0;
    }
  }
  x_blended_.clear();
  x_blended_from_.assign(static_cast<size_t>(dst_w_) + 1, 0);
  for (int x = 0; x < dst_w_; ++x) {
    x_blended_from_[static_cast<size_t>(x)] = static_cast<int32_t>(x_blended_.size());
    if (x_taps_.count[x] > 1) x_blended_.push_back(x);
  }
  x_blended_from_[static_cast<size_t>(dst_w_)] = static_cast<int32_t>(x_blended_.size());
  x_mostly_pure_ = x_blended_.size() * 2 < static_cast<size_t>(dst_w_);
  x_identity_ = dst_w_ == src_w_;
  stream_ = static_cast<int64_t>(dst_w_) * dst_h_ * 4 >= kStreamBytes;
  row_.assign(static_cast<size_t>(dst_w_), 0);
  source_row_.assign(static_cast<size_t>(src_w_), 0);
  source_pointers_.resize(static_cast<size_t>(y_taps_.max_count));
  row_pointers_.resize(static_cast<size_t>(y_taps_.max_count));
  // A vertical blend takes at most max_count consecutive source rows, so
  // that many slots (one more for a sliding window) never evict a row in use.
  const int slots = y_taps_.max_count + 1;
  wide_rows_.assign(static_cast<size_t>(slots) * dst_w_ * 3, 0);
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

const uint16_t* SharpScaler::WideRow(const uint32_t* src, int src_pitch, int source_row, int x0, int x1) {
  const size_t slot = static_cast<size_t>(source_row) % wide_row_source_.size();
  uint16_t* out = wide_rows_.data() + slot * static_cast<size_t>(dst_w_) * 3;
  if (wide_row_source_[slot] == source_row) return out;
  wide_row_source_[slot] = source_row;
  const uint32_t* row = src + static_cast<size_t>(source_row) * src_pitch;
  if (x_mostly_pure_) {
    // Upscaled: most columns copy one pixel; the few an edge crosses blend.
    WidePureColumns(row, x_taps_.first.data(), dst_w_, out, x0, x1);
    for (size_t i = static_cast<size_t>(x_blended_from_[static_cast<size_t>(x0)]);
         i < x_blended_.size() && x_blended_[i] < x1; ++i) {
      const int x = x_blended_[i];
      uint32_t r = 0, g = 0, b = 0;
      const uint16_t* w = &x_taps_.weight[x_taps_.offset[x]];
      for (int k = 0; k < x_taps_.count[x]; ++k) {
        const uint32_t c = row[x_taps_.first[x] + k];
        r += ((c >> 16) & 0xFF) * w[k];
        g += ((c >> 8) & 0xFF) * w[k];
        b += (c & 0xFF) * w[k];
      }
      out[x] = static_cast<uint16_t>(r);
      out[dst_w_ + x] = static_cast<uint16_t>(g);
      out[2 * dst_w_ + x] = static_cast<uint16_t>(b);
    }
    return out;
  }
  static constexpr WideAcrossFunction kByWidth[] = {WideAcrossRow<1>, WideAcrossRow<2>, WideAcrossRow<3>,
                                                    WideAcrossRow<4>};
  if (x_width_ <= 4) {
    kByWidth[x_width_ - 1](row, x_index_.data(), x_weight_.data(), dst_w_, out, x0, x1);
    return out;
  }
  for (int x = x0; x < x1; ++x) {
    uint32_t r = 0, g = 0, b = 0;
    for (int k = 0; k < x_width_; ++k) {
      const size_t at = static_cast<size_t>(k) * dst_w_ + x;
      const uint32_t c = row[x_index_[at]];
      r += ((c >> 16) & 0xFF) * x_weight_[at];
      g += ((c >> 8) & 0xFF) * x_weight_[at];
      b += (c & 0xFF) * x_weight_[at];
    }
    out[x] = static_cast<uint16_t>(r);
    out[dst_w_ + x] = static_cast<uint16_t>(g);
    out[2 * dst_w_ + x] = static_cast<uint16_t>(b);
  }
  return out;
}

PixelRect SharpScaler::Scale(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch, PixelRect changed) {
  const PixelRect out_rect = OutputRect(changed);
  if (out_rect.empty()) return {};
  return ScaleInto(src, src_pitch, dst + static_cast<size_t>(out_rect.y) * dst_pitch + out_rect.x, dst_pitch, changed);
}

PixelRect SharpScaler::ScaleInto(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch, PixelRect changed) {
  const PixelRect out_rect = OutputRect(changed);
  if (out_rect.empty()) return {};
  const int x0 = out_rect.x, x1 = out_rect.x + out_rect.w;
  // Streaming pays for much writing in long rows only.
  const bool stream = output_cached_   ? false
                     : output_shared_ ? out_rect.w >= kSharedStreamRow
                                      : stream_ && out_rect.w >= kStreamRow &&
                                            int64_t{out_rect.w} * out_rect.h * 4 >= kStreamPart;
  const auto copy = stream ? StreamPixels : CopyPixels;
  // The wide rows hold only this call's columns.
  std::fill(wide_row_source_.begin(), wide_row_source_.end(), -1);
  // row_ holds the output row of this source row (-1: none yet). A source
  // row equal to it over the columns read here gives that same row, and so
  // does any blend of such rows, since each pixel's weights add up to one:
  // pictures of vertical runs (sweeps of lines, bars) are scaled once a run.
  int across_row_source = -1;
  const int sx0 = x_taps_.first[x0];
  const int sx1 = x_taps_.first[x1 - 1] + x_taps_.count[x1 - 1];
  // Compared in a loop of our own: the parts are mostly a few pixels wide,
  // shorter than a call to memcmp.
  const auto same_row = [&](int a, int b) {
    if (a == b) return true;
    const uint32_t* pa = src + static_cast<size_t>(a) * src_pitch;
    const uint32_t* pb = src + static_cast<size_t>(b) * src_pitch;
    for (int x = sx0; x < sx1; ++x) {
      if (pa[x] != pb[x]) return false;
    }
    return true;
  };
  for (int y = out_rect.y; y < out_rect.y + out_rect.h; ++y) {
    uint32_t* out = dst + static_cast<size_t>(y - out_rect.y) * dst_pitch;  // column x0
    const int count = y_taps_.count[y];
    const int first = y_taps_.first[y];
    if (count == 1) {
      if (x_identity_) {
        // One to one across: the source row goes straight into the output.
        copy(src + static_cast<size_t>(first) * src_pitch + x0, out, x1 - x0);
        continue;
      }
      // Output rows of the same source row, or of an equal one, are the same row.
      if (across_row_source < 0 || !same_row(first, across_row_source)) {
        if (x_taps_.pure) {
          GatherPixels(src + static_cast<size_t>(first) * src_pitch, x_taps_.first.data(), row_.data() + x0, x0, x1);
        } else {
          PackWideRow(WideRow(src, src_pitch, first, x0, x1), dst_w_, row_.data() + x0, x0, x1, top_);
        }
        across_row_source = first;
      }
      copy(row_.data() + x0, out, x1 - x0);
      continue;
    }
    if (across_row_source >= 0) {
      bool flat = true;
      for (int k = 0; k < count && flat; ++k) flat = same_row(first + k, across_row_source);
      if (flat) {
        copy(row_.data() + x0, out, x1 - x0);
        continue;
      }
    }
    const uint16_t* weight = &y_taps_.weight[y_taps_.offset[y]];
    if (x_taps_.pure) {
      // Each column takes one source column: blend the source rows down
      // first, over the source columns needed only, then widen.
      const int s0 = x_taps_.first[x0], s1 = x_taps_.first[x1 - 1] + 1;
      for (int k = 0; k < count; ++k) source_pointers_[k] = src + static_cast<size_t>(first + k) * src_pitch;
      DownRows(source_pointers_.data(), weight, count, source_row_.data(), s0, s1, top_);
      GatherPixels(source_row_.data(), x_taps_.first.data(), out, x0, x1);
      continue;
    }
    for (int k = 0; k < count; ++k) row_pointers_[k] = WideRow(src, src_pitch, first + k, x0, x1);
    DownWideRows(row_pointers_.data(), weight, count, dst_w_, out, x0, x1, top_);
  }
  if (stream) EndStreaming();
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

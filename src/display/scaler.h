// Sharp scaling of a small XRGB picture to any size: every output pixel is
// the area-weighted mean of the source pixels it covers. Source pixels stay
// sharp squares (or rectangles), all the same size to within one output
// pixel; only output pixels that a source edge crosses are blended, and an
// integer factor gives exact copies. Pure functions on pixel arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "display/pixel_rect.h"

namespace glimpt {

// Scales the XRGB picture src (src_w x src_h, src_pitch pixels a row) sharply into dst
// (dst_w x dst_h, dst_pitch pixels a row): area-weighted, so no source row or column is
// lost, every source pixel covers the same size to within one output pixel, and only
// output pixels that a source edge crosses are blended. Integer multiples are exact copies.
void ScaleSharp(const uint32_t* src, int src_w, int src_h, int src_pitch,
                uint32_t* dst, int dst_w, int dst_h, int dst_pitch);
// The same for the output pixels that the source rectangle `changed` touches only;
// returns the output rectangle written (empty when `changed` is empty).
PixelRect ScaleSharpRegion(const uint32_t* src, int src_w, int src_h, int src_pitch,
                           uint32_t* dst, int dst_w, int dst_h, int dst_pitch, PixelRect changed);

// The scaler with its per-axis weights computed once for a pair of sizes, for
// a host that scales picture after picture (the free functions build one per call).
class SharpScaler {
 public:
  // Prepares src_w x src_h into dst_w x dst_h; nothing when already so.
  void Configure(int src_w, int src_h, int dst_w, int dst_h);
  // The output pixels that the source rectangle touches.
  PixelRect OutputRect(PixelRect changed) const;
  // The output is memory another process reads next (a window's): long
  // rows then bypass the caches at any picture size, since nothing of ours
  // reads them again and the caches hold none of it by the next picture.
  void SetOutputShared(bool shared) { output_shared_ = shared; }
  // The output is a small area written over and over (a ring of blocks that
  // another process reads soon after): it stays in the caches, so rows are
  // never streamed past them, whatever the picture's size.
  void SetOutputCached(bool cached) { output_cached_ = cached; }
  // Blended output pixels get the top byte 0xFF instead of 0: the output of a
  // picture whose pixels all have 0xFF there is then opaque throughout. The
  // channels in bits 0-7 and 16-23 are scaled alike, so pixels that are R, G,
  // B, A bytes in memory (a canvas's) scale as XRGB ones do.
  void SetOpaque(bool opaque) { top_ = opaque ? 0xFF000000u : 0; }
  // Scales the part of the picture that `changed` touches; returns OutputRect(changed).
  PixelRect Scale(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch, PixelRect changed);
  // The same written as a block of its own: dst holds the returned
  // rectangle's top-left pixel, its rows dst_pitch pixels apart.
  PixelRect ScaleInto(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch, PixelRect changed);

 private:
  // The source pixels behind each output pixel of one axis, with integer
  // weights summing to kWeightOne.
  struct Taps {
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> offset;  // into weight
    std::vector<uint16_t> weight;
    int max_count = 0;
    bool pure = true;  // every output pixel takes one source pixel
  };
  static void BuildTaps(int source, int output, Taps& taps);
  static void OutputRange(int source, int output, int from, int to, int& out_from, int& out_to);
  // The source row weighted across, at 16 bits a channel in three planes.
  const uint16_t* WideRow(const uint32_t* src, int src_pitch, int source_row, int x0, int x1);

  int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
  Taps x_taps_, y_taps_;
  // The horizontal taps again, padded to x_width_ taps for every output
  // column (a padding tap repeats the last pixel with weight 0), tap-major.
  int x_width_ = 0;
  std::vector<int32_t> x_index_;
  std::vector<uint16_t> x_weight_;
  // The columns that blend, in order, and whether they are the fewer; for
  // each output column, the index in x_blended_ of the first from it on.
  std::vector<int32_t> x_blended_;
  std::vector<int32_t> x_blended_from_;
  bool x_mostly_pure_ = false;
  bool x_identity_ = false;  // each output column is its source column
  bool stream_ = false;      // the output is too big for the caches
  bool output_shared_ = false;
  bool output_cached_ = false;
  uint32_t top_ = 0;  // the top byte of blended output pixels
  // Scratch: one scaled row; one source-wide row blended down; and
  // horizontally weighted rows for the rows that blend both ways.
  std::vector<uint32_t> row_;
  std::vector<uint32_t> source_row_;
  std::vector<uint16_t> wide_rows_;
  std::vector<int32_t> wide_row_source_;
  std::vector<const uint16_t*> row_pointers_;
  std::vector<const uint32_t*> source_pointers_;
};

}  // namespace glimpt

// The animated WebP container (RIFF), as libwebpmux lays it out for an
// animation of lossless frames: the file's header (its size, the canvas,
// black and looping for ever), then one ANMF chunk per frame, each holding
// the VP8L chunk of a still lossless WebP. Written by the program itself so
// that frames go to the file as they are done: libwebpmux puts a whole
// animation together in memory at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glimpt {

inline constexpr size_t kAnimationHeaderBytes = 44;
// The most a file may hold: its size, less 8, is a 32-bit count.
inline constexpr uint64_t kMostWebpFileBytes = 0xfffffff6u;
// A frame's duration is a 24-bit count of milliseconds.
inline constexpr int64_t kLongestFrameMs = (1 << 24) - 1;

// The header of an animation on a width x height canvas in a file of
// file_bytes bytes in all.
std::array<uint8_t, kAnimationHeaderBytes> AnimationHeader(int width, int height, uint64_t file_bytes);

struct AnimationFrame {
  int x = 0, y = 0;  // even
  int width = 0, height = 0;
  int64_t duration_ms = 0;  // up to kLongestFrameMs
  bool blend = false;       // over the frame before, rather than replacing the rectangle
};

inline constexpr size_t kStillHeaderBytes = 12;      // "RIFF", its size, "WEBP"
inline constexpr size_t kFrameChunkHeaderBytes = 24;  // "ANMF", its size and the frame's own 16 bytes

// The bytes that lead the frame's chunk, followed by the still file's bytes
// from kStillHeaderBytes on (its VP8L chunk, padded to an even length).
std::array<uint8_t, kFrameChunkHeaderBytes> FrameChunkHeader(const AnimationFrame& frame, size_t still_bytes);

// The bytes the frame's chunk takes in the file.
inline uint64_t FrameChunkBytes(size_t still_bytes) { return kFrameChunkHeaderBytes + still_bytes - kStillHeaderBytes; }

}  // namespace glimpt

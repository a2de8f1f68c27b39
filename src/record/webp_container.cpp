/*
 * Builds the fixed-size headers of an animated WebP in zeroed arrays, through a cursor that both
 * helpers move on, so the order of the calls is the byte layout and their widths must add up to
 * the array's size.
 */
#include "record/webp_container.h"

#include <cstring>

namespace glimpt {

namespace {

void Put(uint8_t*& at, const char (&tag)[5]) {
  std::memcpy(at, tag, 4);
  at += 4;
}

// Lowest byte first, dropping what does not fit: 639 in 3 bytes gives 7f 02 00.
void PutLe(uint8_t*& at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *at++ = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<uint8_t, kAnimationHeaderBytes> AnimationHeader(int width, int height, uint64_t file_bytes) {
  std::array<uint8_t, kAnimationHeaderBytes> header{};
  uint8_t* at = header.data();
  Put(at, "RIFF");
  PutLe(at, file_bytes - 8, 4);
  Put(at, "WEBP");
  Put(at, "VP8X");
  PutLe(at, 10, 4);
  PutLe(at, 0x12, 4);  // an animation; lossless frames count as having alpha
  PutLe(at, static_cast<uint64_t>(width - 1), 3);
  PutLe(at, static_cast<uint64_t>(height - 1), 3);
  Put(at, "ANIM");
  PutLe(at, 6, 4);
  PutLe(at, 0xff000000u, 4);  // the background: black, opaque
  PutLe(at, 0, 2);            // looping for ever
  return header;
}

std::array<uint8_t, kFrameChunkHeaderBytes> FrameChunkHeader(const AnimationFrame& frame, size_t still_bytes) {
  std::array<uint8_t, kFrameChunkHeaderBytes> header{};
  uint8_t* at = header.data();
  Put(at, "ANMF");
  // The size leaves out the tag and itself: a still of 100 bytes makes a chunk of 112, and 104 is
  // written.
  PutLe(at, FrameChunkBytes(still_bytes) - 8, 4);
  // Offsets are stored halved, so an odd x of 5 would be read back as 4.
  PutLe(at, static_cast<uint64_t>(frame.x / 2), 3);
  PutLe(at, static_cast<uint64_t>(frame.y / 2), 3);
  PutLe(at, static_cast<uint64_t>(frame.width - 1), 3);
  PutLe(at, static_cast<uint64_t>(frame.height - 1), 3);
  PutLe(at, static_cast<uint64_t>(frame.duration_ms), 3);
  *at = frame.blend ? 0 : 2;  // bit 1: do not blend; bit 0 (dispose to the background) clear
  return header;
}

}  // namespace glimpt

// GIF's variable-length LZW, as giflib's encoder does it (a clear code first
// and when the table is full, codes one bit wider once the next free code
// needs it), packed into sub-blocks of at most 255 bytes each led by its
// size. Our own: giflib's coder looks every pixel up in a hash table, most
// of a recording's cost; this one follows runs of one pixel (transparent
// pixels, filled areas) without a lookup for each, and for few colours
// looks strings up in a direct table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimpt {

class GifLzwCoder {
 public:
  // Codes the w x h pixels of min_bits bits (2 to 8), rows stride apart.
  void Encode(const uint8_t* pixels, int w, int h, size_t stride, int min_bits);
  // The sub-blocks, without the empty block that ends them.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  static constexpr uint32_t kCodes = 4096;
  static constexpr int kMostDirectBits = 5;
  static constexpr int kHashBits = 13;
  static constexpr uint32_t kHashSize = 1u << kHashBits;
  static constexpr uint32_t kEmpty = ~0u;  // no key is all ones: a prefix code is below 4095

  // Empties the string table (after a clear code).
  void ResetTable(int min_bits, bool direct);
  // Puts a code at the current width, widening it once the next free code needs it.
  void Put(uint32_t code);
  void PutBits(uint32_t code, int bits);
  void Byte(uint8_t b);

  std::vector<uint8_t> bytes_;
  size_t block_start_ = 0;
  uint32_t acc_ = 0;
  int used_ = 0;
  int bits_ = 0;
  uint32_t limit_ = 0;
  uint32_t next_ = 0;
  uint32_t stamp_ = 0;
  std::vector<uint32_t> direct_;  // stamp << 12 | code
  // The codes of p, pp, ppp... for each pixel p, as far as the table holds them.
  std::array<std::vector<uint16_t>, 256> runs_;
  uint32_t hash_[kHashSize];  // (prefix code << 8 | pixel) << 12 | code
};

}  // namespace glimpt

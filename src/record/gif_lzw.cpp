#include "record/gif_lzw.h"

#include <algorithm>

namespace glimpt {

void GifLzwCoder::ResetTable(int min_bits, bool direct) {
  // For few colours a direct table, each entry stamped with the table's
  // generation (a new stamp empties it at once); for many an open hash,
  // small enough to stay in the first-level cache and to empty at each clear code.
  if (direct) {
    if (++stamp_ == (1u << 20)) {
      std::fill(direct_.begin(), direct_.end(), 0u);
      stamp_ = 1;
    }
  } else {
    std::fill(std::begin(hash_), std::end(hash_), kEmpty);
  }
  bits_ = min_bits + 1;
  limit_ = 1u << bits_;
  next_ = (1u << min_bits) + 2;
  // Erased, not resized: the same, and it keeps GCC 12's -O3 bounds
  // check from a false alarm about the element resize would construct.
  for (std::vector<uint16_t>& run : runs_) {
    if (run.size() > 1) run.erase(run.begin() + 1, run.end());
  }
}

void GifLzwCoder::Encode(const uint8_t* pixels, int w, int h, size_t stride, int min_bits) {
  bytes_.clear();
  block_start_ = 0;
  acc_ = 0;
  used_ = 0;
  const uint32_t alphabet = 1u << min_bits;
  const uint32_t clear = alphabet, eoi = alphabet + 1;
  const bool direct = min_bits <= kMostDirectBits;
  if (direct) direct_.resize(static_cast<size_t>(kCodes) << min_bits);
  // The strings of one pixel repeated, p, pp, ppp..., have their codes in
  // runs_[p] (as long as the table holds them): a run in the picture is
  // followed without a lookup for each pixel. The codes are the ones the
  // lookups would find.
  for (uint32_t p = 0; p < alphabet; ++p) runs_[p].assign(1, static_cast<uint16_t>(p));
  ResetTable(min_bits, direct);
  Put(clear);
  bool first = true;
  uint32_t current = 0;
  uint32_t run_pixel = 0;  // current is run_pixel repeated run_length times, when run_length > 0
  size_t run_length = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const uint32_t pixel = row[x];
      if (first) {
        current = pixel;
        run_pixel = pixel;
        run_length = 1;
        first = false;
        continue;
      }
      if (run_length > 0 && pixel == run_pixel) {
        size_t run = 1;
        while (x + static_cast<int>(run) < w && row[x + run] == pixel) ++run;
        const std::vector<uint16_t>& chain = runs_[pixel];
        if (run_length + run <= chain.size()) {
          run_length += run;
          current = chain[run_length - 1];
          x += static_cast<int>(run) - 1;
          continue;
        }
        // The longest string of the run known, then the pixel that ends it.
        x += static_cast<int>(chain.size() - run_length);
        run_length = chain.size();
        current = chain.back();
      }
      uint32_t* entry;
      uint32_t value;
      if (direct) {
        entry = &direct_[(static_cast<size_t>(current) << min_bits) | pixel];
        if ((*entry >> 12) == stamp_) {
          current = *entry & 0xfffu;
          run_length = 0;
          continue;
        }
        value = stamp_ << 12;
      } else {
        const uint32_t key = (current << 8) | pixel;
        uint32_t slot = (key * 2654435761u) >> (32 - kHashBits);
        while (hash_[slot] != kEmpty && (hash_[slot] >> 12) != key) slot = (slot + 1) & (kHashSize - 1);
        entry = &hash_[slot];
        if (*entry != kEmpty) {
          current = *entry & 0xfffu;
          run_length = 0;
          continue;
        }
        value = key << 12;
      }
      Put(current);
      if (next_ >= kCodes - 1) {
        Put(clear);
        ResetTable(min_bits, direct);
      } else {
        if (run_length > 0 && pixel == run_pixel) runs_[pixel].push_back(static_cast<uint16_t>(next_));
        *entry = value | next_++;
      }
      current = pixel;
      run_pixel = pixel;
      run_length = 1;
    }
  }
  Put(current);
  Put(eoi);
  if (used_ > 0) Byte(static_cast<uint8_t>(acc_));
  if (bytes_.size() > block_start_) bytes_[block_start_] = static_cast<uint8_t>(bytes_.size() - block_start_ - 1);
}

void GifLzwCoder::Put(uint32_t code) {
  PutBits(code, bits_);
  if (next_ >= limit_ && code < kCodes && bits_ < 12) limit_ = 1u << ++bits_;
}

void GifLzwCoder::PutBits(uint32_t code, int bits) {
  acc_ |= code << used_;
  used_ += bits;
  while (used_ >= 8) {
    Byte(static_cast<uint8_t>(acc_));
    acc_ >>= 8;
    used_ -= 8;
  }
}

void GifLzwCoder::Byte(uint8_t b) {
  if (bytes_.size() == block_start_) bytes_.push_back(0);  // the size, filled in when known
  bytes_.push_back(b);
  if (bytes_.size() - block_start_ == 256) {
    bytes_[block_start_] = 255;
    block_start_ = bytes_.size();
  }
}

}  // namespace glimpt

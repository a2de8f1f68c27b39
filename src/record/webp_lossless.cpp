#include "record/webp_lossless.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace glimpt {

namespace {

// Bits go out least significant first, as VP8L reads them.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t bits, int count) {
    acc_ |= static_cast<uint64_t>(bits) << used_;
    used_ += count;
    while (used_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      used_ -= 8;
    }
  }
  void Flush() {
    if (used_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    used_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int used_ = 0;
};

constexpr int kLiteralCount = 256;
constexpr int kLengthCodes = 24;
constexpr int kGreenAlphabet = kLiteralCount + kLengthCodes;
constexpr int kDistanceAlphabet = 40;
constexpr int kMaxCodeLength = 15;
constexpr int kCodeLengthAlphabet = 19;
constexpr int kMaxCodeLengthCodeLength = 7;
constexpr int kMaxCopy = 4096;
// Many colours: a copy of even one pixel from a neighbour is cheaper than
// the pixel (the scaled lines of many colours are mostly such short
// pieces). A palette's indices have short codes, and copies pay from three.
constexpr int kMinTrueColourCopy = 1;
constexpr int kMinIndexCopy = 3;
// Shorter copies than this of the run to the left or the row above make the
// search look at the other neighbours as well.
constexpr int kSearchBelow = 3;
// The distance codes of the two neighbours copies take from.
constexpr int kAboveCode = 1;
constexpr int kLeftCode = 2;
// More neighbours, by their distance codes: dx pixels to the left (to the
// right when negative) in the row dy above; all those of the format's short
// codes up to three rows above, which holds the shifted pieces of slanted
// lines scaled up (two or three output rows to a row of the picture).
struct Neighbour {
  uint8_t code;
  int8_t dx, dy;
};
constexpr Neighbour kSlanted[] = {
    {3, 1, 1},   {4, -1, 1},  {5, 0, 2},   {7, 1, 2},   {8, -1, 2},  {9, 2, 1},   {10, -2, 1}, {11, 2, 2},
    {12, -2, 2}, {13, 0, 3},  {15, 1, 3},  {16, -1, 3}, {17, 3, 1},  {18, -3, 1}, {19, 2, 3},  {20, -2, 3},
    {21, 3, 2},  {22, -3, 2}, {27, 4, 1},  {28, -4, 1}, {29, 3, 3},  {30, -3, 3}, {33, 4, 2},  {34, -4, 2},
    {38, 4, 3},  {39, -4, 3}, {43, 5, 1},  {44, -5, 1}, {47, 5, 2},  {48, -5, 2}, {53, 5, 3},  {54, -5, 3},
    {59, 6, 1},  {60, -6, 1}, {63, 6, 2},  {64, -6, 2}, {71, 6, 3},  {72, -6, 3}, {79, 7, 1},  {80, -7, 1},
    {87, 7, 2},  {88, -7, 2}, {91, 7, 3},  {92, -7, 3}, {102, 8, 1}, {103, 8, 2}, {106, 8, 3}};
// The neighbours lie up to kReach pixels to either side of the pixel, in
// the kReachRows rows above.
constexpr int kReach = 8;
constexpr int kReachRows = 3;
constexpr int kWindow = 2 * kReach + 1;
// The distance code of each place in the windows (0: none), window j at dx = kReach - j.
constexpr auto kWindowCodes = [] {
  std::array<std::array<uint8_t, kWindow>, kReachRows> codes{};
  for (const Neighbour& near : kSlanted) codes[near.dy - 1][kReach - near.dx] = near.code;
  return codes;
}();
constexpr std::array<uint8_t, kCodeLengthAlphabet> kCodeLengthOrder = {17, 18, 0, 1,  2,  3,  4,  5,  16, 6,
                                                                       7,  8,  9, 10, 11, 12, 13, 14, 15};

// A prefix code: the length and the bit-reversed code of each symbol.
struct PrefixCode {
  std::vector<uint8_t> lengths;
  std::vector<uint16_t> codes;
};

// Huffman code lengths for the counts, none longer than limit. Every code
// has at least two symbols, so that it is complete: a lone symbol gets a
// partner that is never used.
void BuildLengths(const uint32_t* counts, int n, int limit, std::vector<uint8_t>& lengths) {
  lengths.assign(n, 0);
  std::vector<int> used;
  for (int i = 0; i < n; ++i) {
    if (counts[i] > 0) used.push_back(i);
  }
  if (used.empty()) return;
  if (used.size() == 1) {
    lengths[used[0]] = 1;
    lengths[used[0] == 0 ? 1 : 0] = 1;
    return;
  }
  const int m = static_cast<int>(used.size());
  std::vector<uint32_t> weight(2 * m);
  std::vector<int> parent(2 * m);
  std::vector<int> order(m);
  for (uint32_t shift = 0; shift < 31; ++shift) {
    for (int i = 0; i < m; ++i) {
      weight[i] = std::max<uint32_t>(1, counts[used[i]] >> shift);
      order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return weight[a] < weight[b]; });
    // Two queues: the leaves in order of weight, and the inner nodes as made
    // (their weights never decrease).
    int leaf = 0, inner = m, made = m;
    const auto take = [&]() {
      if (leaf < m && (inner >= made || weight[order[leaf]] <= weight[inner])) return order[leaf++];
      return inner++;
    };
    while (made < 2 * m - 1) {
      const int a = take();
      const int b = take();
      weight[made] = weight[a] + weight[b];
      parent[a] = made;
      parent[b] = made;
      ++made;
    }
    std::vector<int> depth(2 * m - 1, 0);
    int deepest = 0;
    for (int node = 2 * m - 3; node >= 0; --node) {
      depth[node] = depth[parent[node]] + 1;
      if (node < m) deepest = std::max(deepest, depth[node]);
    }
    if (deepest <= limit) {
      for (int i = 0; i < m; ++i) lengths[used[i]] = static_cast<uint8_t>(depth[i]);
      return;
    }
  }
}

// The canonical codes of the lengths, bit-reversed for the writer.
PrefixCode CodeOf(std::vector<uint8_t> lengths) {
  PrefixCode code;
  const int n = static_cast<int>(lengths.size());
  std::array<int, kMaxCodeLength + 2> count{};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  std::array<uint32_t, kMaxCodeLength + 2> next{};
  uint32_t c = 0;
  for (int len = 1; len <= kMaxCodeLength + 1; ++len) {
    c = (c + static_cast<uint32_t>(count[len - 1])) << 1;
    next[len] = c;
  }
  code.codes.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    const int len = lengths[i];
    if (len == 0) continue;
    const uint32_t value = next[len]++;
    uint32_t reversed = 0;
    for (int b = 0; b < len; ++b) reversed |= ((value >> b) & 1u) << (len - 1 - b);
    code.codes[i] = static_cast<uint16_t>(reversed);
  }
  code.lengths = std::move(lengths);
  return code;
}

void PutSymbol(BitWriter& out, const PrefixCode& code, int symbol) {
  out.Put(code.codes[symbol], code.lengths[symbol]);
}

// Writes a prefix code for the counts and returns it as the data is to be
// written with it (a lone symbol takes no bits).
PrefixCode WriteCode(BitWriter& out, const uint32_t* counts, int n) {
  int used = 0;
  int symbols[2] = {0, 0};
  for (int i = 0; i < n && used <= 2; ++i) {
    if (counts[i] > 0) {
      if (used < 2) symbols[used] = i;
      ++used;
    }
  }
  if (used <= 2 && symbols[0] < kLiteralCount && symbols[1] < kLiteralCount) {
    // A simple code: one or two 8-bit symbols.
    out.Put(1, 1);
    out.Put(used == 2 ? 1 : 0, 1);
    if (symbols[0] < 2) {
      out.Put(0, 1);
      out.Put(static_cast<uint32_t>(symbols[0]), 1);
    } else {
      out.Put(1, 1);
      out.Put(static_cast<uint32_t>(symbols[0]), 8);
    }
    std::vector<uint8_t> lengths(n, 0);
    if (used == 2) {
      out.Put(static_cast<uint32_t>(symbols[1]), 8);
      lengths[symbols[0]] = 1;
      lengths[symbols[1]] = 1;
    }
    return CodeOf(std::move(lengths));
  }
  std::vector<uint8_t> lengths;
  BuildLengths(counts, n, kMaxCodeLength, lengths);
  // The lengths, run-length coded: 16 repeats the last non-zero length 3 to
  // 6 times, 17 and 18 give 3 to 10 and 11 to 138 zeros.
  struct Token {
    uint8_t symbol, extra;
  };
  std::vector<Token> tokens;
  for (int i = 0; i < n;) {
    const uint8_t v = lengths[i];
    int run = 1;
    while (i + run < n && lengths[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      while (run >= 11) {
        const int k = std::min(run, 138);
        tokens.push_back({18, static_cast<uint8_t>(k - 11)});
        run -= k;
      }
      if (run >= 3) {
        tokens.push_back({17, static_cast<uint8_t>(run - 3)});
        run = 0;
      }
      for (; run > 0; --run) tokens.push_back({0, 0});
    } else {
      tokens.push_back({v, 0});
      --run;
      while (run >= 3) {
        const int k = std::min(run, 6);
        tokens.push_back({16, static_cast<uint8_t>(k - 3)});
        run -= k;
      }
      for (; run > 0; --run) tokens.push_back({v, 0});
    }
  }
  std::array<uint32_t, kCodeLengthAlphabet> token_counts{};
  for (const Token& t : tokens) ++token_counts[t.symbol];
  std::vector<uint8_t> token_lengths;
  BuildLengths(token_counts.data(), kCodeLengthAlphabet, kMaxCodeLengthCodeLength, token_lengths);
  int listed = kCodeLengthAlphabet;
  while (listed > 4 && token_lengths[kCodeLengthOrder[listed - 1]] == 0) --listed;
  out.Put(0, 1);  // a normal code
  out.Put(static_cast<uint32_t>(listed - 4), 4);
  for (int i = 0; i < listed; ++i) out.Put(token_lengths[kCodeLengthOrder[i]], 3);
  out.Put(0, 1);  // lengths for the whole alphabet
  const PrefixCode token_code = CodeOf(std::move(token_lengths));
  for (const Token& t : tokens) {
    PutSymbol(out, token_code, t.symbol);
    if (t.symbol == 16) out.Put(t.extra, 2);
    if (t.symbol == 17) out.Put(t.extra, 3);
    if (t.symbol == 18) out.Put(t.extra, 7);
  }
  return CodeOf(std::move(lengths));
}

// The prefix of a copy length or distance code (from 1), and its extra bits.
struct Prefixed {
  int symbol, extra_bits;
  uint32_t extra;
};
Prefixed PrefixOf(int value) {
  const uint32_t d = static_cast<uint32_t>(value - 1);
  if (d < 4) return {static_cast<int>(d), 0, 0};
  const int high = std::bit_width(d) - 1;
  const int second = static_cast<int>((d >> (high - 1)) & 1u);
  return {2 * high + second, high - 1, d & ((1u << (high - 1)) - 1)};
}

// One item of the image data: a literal pixel, a pixel from the colour
// cache, or a copy of `length` pixels from the distance code.
struct Item {
  uint32_t argb;  // the pixel, or the cache index
  uint16_t length;  // 0 for a literal or cached pixel
  uint8_t distance_code;  // for a copy; 0xff for a cached pixel
};
constexpr uint8_t kCached = 0xff;

// Writes the prefix codes and the data of an image made of items, with a
// colour cache of cache_bits (0: none).
void WriteItems(BitWriter& out, const std::vector<Item>& items, int cache_bits) {
  const int green_alphabet = kGreenAlphabet + (cache_bits > 0 ? 1 << cache_bits : 0);
  std::vector<uint32_t> green(green_alphabet, 0), red(256, 0), blue(256, 0), alpha(256, 0),
      distance(kDistanceAlphabet, 0);
  for (const Item& item : items) {
    if (item.distance_code == kCached) {
      ++green[kGreenAlphabet + item.argb];
    } else if (item.length == 0) {
      ++green[(item.argb >> 8) & 0xff];
      ++red[(item.argb >> 16) & 0xff];
      ++blue[item.argb & 0xff];
      ++alpha[item.argb >> 24];
    } else {
      ++green[kLiteralCount + PrefixOf(item.length).symbol];
      ++distance[PrefixOf(item.distance_code).symbol];
    }
  }
  const PrefixCode g = WriteCode(out, green.data(), green_alphabet);
  const PrefixCode r = WriteCode(out, red.data(), 256);
  const PrefixCode b = WriteCode(out, blue.data(), 256);
  const PrefixCode a = WriteCode(out, alpha.data(), 256);
  const PrefixCode d = WriteCode(out, distance.data(), kDistanceAlphabet);
  for (const Item& item : items) {
    if (item.distance_code == kCached) {
      PutSymbol(out, g, kGreenAlphabet + static_cast<int>(item.argb));
    } else if (item.length == 0) {
      PutSymbol(out, g, (item.argb >> 8) & 0xff);
      PutSymbol(out, r, (item.argb >> 16) & 0xff);
      PutSymbol(out, b, item.argb & 0xff);
      PutSymbol(out, a, item.argb >> 24);
    } else {
      const Prefixed length = PrefixOf(item.length);
      PutSymbol(out, g, kLiteralCount + length.symbol);
      out.Put(length.extra, length.extra_bits);
      const Prefixed dist = PrefixOf(item.distance_code);
      PutSymbol(out, d, dist.symbol);
      out.Put(dist.extra, dist.extra_bits);
    }
  }
}

// How many of the pixels a and b, up to limit, are the same from the first;
// two at a time (the runs of transparent pixels are long).
int MatchLength(const uint32_t* a, const uint32_t* b, int limit) {
  int n = 0;
  for (; n + 2 <= limit; n += 2) {
    uint64_t x, y;
    std::memcpy(&x, a + n, sizeof x);
    std::memcpy(&y, b + n, sizeof y);
    if (x != y) return n + (a[n] == b[n] ? 1 : 0);
  }
  return n < limit && a[n] == b[n] ? n + 1 : n;
}

// The pixels as literals and copies of the run to the left, of the row
// above, or of the rows above shifted a little; with cache_bits (the
// many-colour path), a pixel the colour cache holds is taken from it (the
// cache holds every pixel so far, each at its hash, as the decoder's does).
void FindCopies(const std::vector<uint32_t>& pixels, int xsize, int cache_bits, std::vector<Item>& items) {
  const int n = static_cast<int>(pixels.size());
  const uint32_t* p = pixels.data();
  std::vector<uint32_t> cache(cache_bits > 0 ? size_t{1} << cache_bits : 0, 0);
  const int shift = 32 - cache_bits;
  const auto hash = [shift](uint32_t c) { return (c * 0x1e35a7bdu) >> shift; };
  std::array<int, std::size(kSlanted)> distances;
  for (size_t k = 0; k < distances.size(); ++k) distances[k] = std::max(1, kSlanted[k].dx + kSlanted[k].dy * xsize);
  // Rows wide enough that no window reaches round to the row it is in.
  const bool windows = xsize > 2 * kReach;
  const int min_copy = cache_bits > 0 ? kMinTrueColourCopy : kMinIndexCopy;
  items.clear();
  for (int i = 0; i < n;) {
    const int limit = std::min(kMaxCopy, n - i);
    const int left = i > 0 ? MatchLength(p + i, p + i - 1, limit) : 0;
    const int above = i >= xsize && left < limit ? MatchLength(p + i, p + i - xsize, limit) : 0;
    int best = std::max(left, above);
    uint8_t code = static_cast<uint8_t>(above > left ? kAboveCode : kLeftCode);
    if (best < kSearchBelow && i >= xsize) {
      // Slanted lines: the rows above, a few pixels to either side.
      if (windows && i >= kReachRows * xsize + kReach) {
        // The neighbours' pixels lie in three short windows: the pixel is
        // compared with all of each at once, and only where one is the same
        // is a run measured.
        const uint32_t c = p[i];
        for (int dy = 1; dy <= kReachRows; ++dy) {
          const uint32_t* window = p + i - dy * xsize - kReach;
          uint32_t same = 0;
          for (int j = 0; j < kWindow; ++j) same |= static_cast<uint32_t>(window[j] == c) << j;
          for (; same != 0; same &= same - 1) {
            const int j = std::countr_zero(same);
            const uint8_t near = kWindowCodes[dy - 1][j];
            if (near == 0) continue;
            const int run = MatchLength(p + i, window + j, limit);
            if (run > best || (run == best && near < code)) best = run, code = near;  // as the list would
          }
        }
      } else {
        for (size_t k = 0; k < distances.size(); ++k) {
          const int distance = distances[k];
          if (distance > i || p[i] != p[i - distance]) continue;
          const int run = MatchLength(p + i, p + i - distance, limit);
          if (run > best) best = run, code = kSlanted[k].code;
        }
      }
    }
    if (best >= min_copy) {
      items.push_back({0, static_cast<uint16_t>(best), code});
      if (cache_bits > 0) {
        // A pixel the same as the one before is in the cache already (so all
        // of a copy of the run to the left).
        for (int k = code == kLeftCode ? best : 0; k < best;) {
          cache[hash(p[i + k])] = p[i + k];
          k += 1 + MatchLength(p + i + k + 1, p + i + k, best - k - 1);
        }
      }
      i += best;
    } else {
      const uint32_t c = p[i];
      if (cache_bits > 0) {
        const uint32_t h = hash(c);
        if (cache[h] == c) {
          items.push_back({h, 0, kCached});
        } else {
          items.push_back({c, 0, 0});
          cache[h] = c;
        }
      } else {
        items.push_back({c, 0, 0});
      }
      ++i;
    }
  }
}

// Many colours: the subtract-green transform, then literals, cached pixels and copies.
void EncodeTrueColour(const uint32_t* argb, int w, int h, int stride, BitWriter& bits) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = argb + static_cast<size_t>(y) * stride;
    uint32_t* dst = pixels.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = row[x];
      const uint32_t g = (c >> 8) & 0xff;
      const uint32_t r = (((c >> 16) - g) & 0xff) << 16;
      const uint32_t b = (c - g) & 0xff;
      dst[x] = (c & 0xff00ff00u) | r | b;
    }
  }
  bits.Put(1, 1);
  bits.Put(2, 2);  // subtract green
  bits.Put(0, 1);  // no more transforms
  // A small cache: these frames repeat few colours, and its codes stay short.
  constexpr int kCacheBits = 6;
  bits.Put(1, 1);
  bits.Put(kCacheBits, 4);
  bits.Put(0, 1);  // one prefix code group
  std::vector<Item> items;
  FindCopies(pixels, w, kCacheBits, items);
  WriteItems(bits, items, kCacheBits);
}

// Few colours: the colour-indexing transform (indices packed where they
// are few), its palette as a one-row image of differences, then literals
// and copies of the indices.
void EncodePalette(const uint32_t* argb, int w, int h, int stride, std::vector<uint32_t> palette, BitWriter& bits) {
  std::sort(palette.begin(), palette.end());
  // Each colour's index, by a small open hash.
  constexpr int kSlots = 1024;
  std::array<uint32_t, kSlots> keys;
  std::array<int16_t, kSlots> slot_index;
  slot_index.fill(-1);
  const auto slot_of = [&](uint32_t c) {
    uint32_t s = (c * 0x9e3779b1u) >> 22;
    while (slot_index[s] >= 0 && keys[s] != c) s = (s + 1) & (kSlots - 1);
    return s;
  };
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint32_t s = slot_of(palette[i]);
    keys[s] = palette[i];
    slot_index[s] = static_cast<int16_t>(i);
  }
  const int colours = static_cast<int>(palette.size());
  const int width_bits = colours <= 2 ? 3 : colours <= 4 ? 2 : colours <= 16 ? 1 : 0;
  const int per_pixel = 1 << width_bits;
  const int index_bits = 8 >> width_bits;
  const int xsize = (w + per_pixel - 1) >> width_bits;
  // The indices, packed per_pixel to a pixel, the first in the lowest bits.
  std::vector<uint32_t> packed(static_cast<size_t>(xsize) * h, 0);
  uint32_t last = palette[0];
  uint32_t last_index = static_cast<uint32_t>(slot_index[slot_of(last)]);
  const size_t row_bytes = static_cast<size_t>(w) * sizeof(uint32_t);
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = argb + static_cast<size_t>(y) * stride;
    uint32_t* dst = packed.data() + static_cast<size_t>(y) * xsize;
    if (y > 0 && std::memcmp(row, row - stride, row_bytes) == 0) {
      std::memcpy(dst, dst - xsize, static_cast<size_t>(xsize) * sizeof(uint32_t));  // the same row again
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const uint32_t c = row[x];
      if (c != last) {
        last = c;
        last_index = static_cast<uint32_t>(slot_index[slot_of(c)]);
      }
      dst[x >> width_bits] |= last_index << (8 + (x & (per_pixel - 1)) * index_bits);
    }
  }
  bits.Put(1, 1);
  bits.Put(3, 2);  // colour indexing
  bits.Put(static_cast<uint32_t>(colours - 1), 8);
  std::vector<Item> items;
  for (int i = 0; i < colours; ++i) {
    const uint32_t c = palette[i];
    const uint32_t before = i > 0 ? palette[i - 1] : 0;
    uint32_t delta = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      delta |= (((c >> shift) - (before >> shift)) & 0xffu) << shift;
    }
    items.push_back({delta, 0, 0});
  }
  bits.Put(0, 1);  // no colour cache
  WriteItems(bits, items, 0);
  bits.Put(0, 1);  // no more transforms
  bits.Put(0, 1);  // no colour cache
  bits.Put(0, 1);  // one prefix code group
  FindCopies(packed, xsize, 0, items);
  WriteItems(bits, items, 0);
}

void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void EncodeQuickLossless(const uint32_t* argb, int w, int h, int stride, std::vector<uint8_t>& out) {
  // The colours, by an open hash, while they are few enough for a palette.
  constexpr int kSlots = 1024;
  std::array<uint32_t, kSlots> keys;
  std::array<int16_t, kSlots> slot_index;
  slot_index.fill(-1);
  std::vector<uint32_t> palette;
  const auto slot_of = [&](uint32_t c) {
    uint32_t s = (c * 0x9e3779b1u) >> 22;
    while (slot_index[s] >= 0 && keys[s] != c) s = (s + 1) & (kSlots - 1);
    return s;
  };
  bool few = true;
  bool alpha_used = false;
  uint32_t last = ~argb[0];
  const size_t row_bytes = static_cast<size_t>(w) * sizeof(uint32_t);
  for (int y = 0; y < h && few; ++y) {
    const uint32_t* row = argb + static_cast<size_t>(y) * stride;
    // A row the same as the one above has no colour not seen.
    if (y > 0 && std::memcmp(row, row - stride, row_bytes) == 0) continue;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = row[x];
      if (c == last) continue;
      last = c;
      const uint32_t s = slot_of(c);
      if (slot_index[s] >= 0) continue;
      if (palette.size() == kMaxPaletteColours) {
        few = false;
        break;
      }
      keys[s] = c;
      slot_index[s] = static_cast<int16_t>(palette.size());
      palette.push_back(c);
      alpha_used |= (c >> 24) != 0xff;
    }
  }
  if (!few) {
    for (int y = 0; y < h && !alpha_used; ++y) {
      const uint32_t* row = argb + static_cast<size_t>(y) * stride;
      for (int x = 0; x < w; ++x) alpha_used |= (row[x] >> 24) != 0xff;
    }
  }

  std::vector<uint8_t> bytes;
  bytes.reserve(1024 + static_cast<size_t>(w) * h / 4);
  const char kHeader[] = "RIFF\0\0\0\0WEBPVP8L\0\0\0\0";
  bytes.insert(bytes.end(), kHeader, kHeader + 20);
  BitWriter bits(bytes);
  bits.Put(0x2f, 8);
  bits.Put(static_cast<uint32_t>(w - 1), 14);
  bits.Put(static_cast<uint32_t>(h - 1), 14);
  bits.Put(alpha_used ? 1 : 0, 1);
  bits.Put(0, 3);  // version
  if (few) {
    EncodePalette(argb, w, h, stride, palette, bits);
  } else {
    EncodeTrueColour(argb, w, h, stride, bits);
  }
  bits.Flush();
  const size_t chunk = bytes.size() - 20;
  if (chunk & 1) bytes.push_back(0);
  PutLe32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
  PutLe32(bytes, 16, static_cast<uint32_t>(chunk));
  out = std::move(bytes);
}

}  // namespace glimpt

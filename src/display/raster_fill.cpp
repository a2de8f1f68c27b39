// Flood fill on a page of attribute bytes: a span fill that scans rows a
// word or a block at a time.
#include "display/raster_fill.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

#include "display/raster_common.h"
#include "display/verify.h"

namespace glimpt {
namespace {

using raster::StoreWord;
using raster::VerifyPage;

// The last x in [0, to] whose byte is `value`, or -1.
int FindByteBackward(const uint8_t* row, int to, uint8_t value) {
  int x = to;
  // Eight at a time while none of them matches.
  const uint64_t pattern = 0x0101010101010101ULL * value;
  while (x >= 7) {
    uint64_t word;
    std::memcpy(&word, row + x - 7, sizeof word);
    const uint64_t diff = word ^ pattern;
    if (((diff - 0x0101010101010101ULL) & ~diff & 0x8080808080808080ULL) != 0) break;
    x -= 8;
  }
  for (; x >= 0; --x) {
    if (row[x] == value) return x;
  }
  return -1;
}

// The first x in [from, to] whose byte is not `value`, or to + 1.
int FindOtherByte(const uint8_t* row, int from, int to, uint8_t value) {
  int x = from;
  const uint64_t pattern = 0x0101010101010101ULL * value;
  while (x + 7 <= to) {
    uint64_t word;
    std::memcpy(&word, row + x, sizeof word);
    if (word != pattern) break;
    x += 8;
  }
  for (; x <= to; ++x) {
    if (row[x] != value) return x;
  }
  return to + 1;
}

// The last x in [from, to] whose byte is not `value`, or from - 1.
int FindOtherByteBackward(const uint8_t* row, int from, int to, uint8_t value) {
  int x = to;
  const uint64_t pattern = 0x0101010101010101ULL * value;
  while (x - 7 >= from) {
    uint64_t word;
    std::memcpy(&word, row + x - 7, sizeof word);
    if (word != pattern) break;
    x -= 8;
  }
  for (; x >= from; --x) {
    if (row[x] != value) return x;
  }
  return from - 1;
}

// How many bytes in [from, to] are not `value`.
int64_t CountOtherBytes(const uint8_t* row, int from, int to, uint8_t value) {
  int64_t same = 0;
  int x = from;
  const uint64_t pattern = 0x0101010101010101ULL * value;
  for (; x + 7 <= to; x += 8) {
    uint64_t word;
    std::memcpy(&word, row + x, sizeof word);
    const uint64_t d = word ^ pattern;
    // Bit 7 of each byte that is zero in d, exactly; summed by a multiply
    // (a population count is a library call without POPCNT in the build).
    const uint64_t zero = ~(((d & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | d) & 0x8080808080808080ULL;
    same += static_cast<int64_t>(((zero >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; x <= to; ++x) same += row[x] == value;
  return (to - from + 1) - same;
}

// n bytes of value from p: short runs, the common case between the walls
// of a busy page and in small shapes, as overlapping words instead of a call.
[[gnu::always_inline]] inline void FillBytes(uint8_t* p, int n, uint8_t value) {
  if (n > 32) {
    std::memset(p, value, static_cast<size_t>(n));
  } else if (n > 16) {
    const uint64_t word = 0x0101010101010101ULL * value;
    StoreWord(p, word);
    StoreWord(p + 8, word);
    StoreWord(p + n - 16, word);
    StoreWord(p + n - 8, word);
  } else if (n >= 8) {
    StoreWord(p, 0x0101010101010101ULL * value);
    StoreWord(p + n - 8, 0x0101010101010101ULL * value);
  } else if (n >= 4) {
    StoreWord(p, 0x01010101u * value);
    StoreWord(p + n - 4, 0x01010101u * value);
  } else if (n >= 2) {
    StoreWord(p, static_cast<uint16_t>(0x0101u * value));
    StoreWord(p + n - 2, static_cast<uint16_t>(0x0101u * value));
  } else if (n == 1) {
    *p = value;
  }
}

// The first x in [from, end) whose byte is `value`, or end.
[[gnu::always_inline]] inline int FindByte(const uint8_t* row, int from, int end, uint8_t value) {
  if (from >= end) return end;
  if constexpr (std::endian::native == std::endian::little) {
    for (int words = 0; words < 4 && end - from >= 8; ++words) {
      uint64_t word;
      std::memcpy(&word, row + from, sizeof word);
      const uint64_t x = word ^ (0x0101010101010101ULL * value);
      const uint64_t zero = ~(((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | x) & 0x8080808080808080ULL;
      if (zero != 0) return from + std::countr_zero(zero) / 8;
      from += 8;
    }
    if (from >= end) return end;
  }
  const void* hit = std::memchr(row + from, value, static_cast<size_t>(end - from));
  return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - row) : end;
}

// Fill and border alike: a painted pixel becomes border, so the border byte
// alone tells what is left to fill.
struct BorderWalls {
  Page& page;
  uint8_t border;

  int LastWallBefore(int y, int x) const { return FindByteBackward(page.Row(y), x - 1, border); }
  bool OpenAcross(int y, int from, int to) const { return FindByte(page.Row(y), from, to + 1, border) > to; }
  int NextOpen(int y, int from, int to) const { return FindOtherByte(page.Row(y), from, to, border); }
  // Every piece that a span finds in row y becomes border, and so do the
  // walls between them: when the next row is open under all of it, the
  // pieces' hull is painted at once and stands for all of them. Returns false,
  // painting nothing, when it is not so.
  bool PaintHull(int y, int x_open, int first, int to, int next, int& last, int64_t& painted) {
    // A wall under the first pixel settles it before the row is searched:
    // so it goes in every row of a shape that narrows, a disc's from its middle.
    if (next < 0 || next >= page.height || page.Row(next)[first] == border) return false;
    uint8_t* row = page.Row(y);
    const int last_open = FindOtherByteBackward(row, x_open, to, border);
    last = FindByte(row, last_open + 1, page.width, border) - 1;
    if (next < 0 || next >= page.height || !OpenAcross(next, first, last)) return false;
    painted = CountOtherBytes(row, first, last, border);
    FillBytes(row + first, last - first + 1, border);
    return true;
  }
  // The last pixel before the wall that follows the open pixel x_open of row y.
  int PieceEnd(int y, int x_open) const { return FindByte(page.Row(y), x_open + 1, page.width, border) - 1; }
  // Paints row y from `first` through `last`, found open.
  void PaintPiece(int y, int first, int last) { FillBytes(page.Row(y) + first, last - first + 1, border); }
  // Paints row y from `first` (the left end of the span, found open) through
  // the open pixel x_open to the next wall; returns the last pixel painted.
  int PaintSpan(int y, int first, int x_open) {
    const int last = PieceEnd(y, x_open);
    PaintPiece(y, first, last);
    return last;
  }
  // Rows from y on, going dy, that are open from edge to edge lie next to
  // each other in memory: finds and paints them at once. Returns how many.
  int PaintOpenRows(int y, int dy) {
    const size_t width = static_cast<size_t>(page.width);
    if (dy > 0) {
      uint8_t* start = page.Row(y);
      const size_t size = static_cast<size_t>(page.height - y) * width;
      const void* hit = std::memchr(start, border, size);
      const size_t open = hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - start) : size;
      const size_t rows = open / width;
      std::memset(start, border, rows * width);
      return static_cast<int>(rows);
    }
    // Upwards a row at a time (memrchr, which would take them at once, is a
    // GNU call): the open rows are those up to the first with a wall.
    int rows = 0;
    while (rows <= y && !std::memchr(page.Row(y - rows), border, width)) ++rows;
    if (rows > 0) std::memset(page.Row(y - rows + 1), border, static_cast<size_t>(rows) * width);
    return rows;
  }
};

// Bit 7 of each byte of x that is zero, exactly: no carry crosses a byte.
uint64_t ZeroBytes(uint64_t x) {
  return ~(((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | x) & 0x8080808080808080ULL;
}

uint64_t LoadWord(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Eight pixels at a time where the first in memory is the lowest byte.
constexpr bool kWordScans = std::endian::native == std::endian::little;

// Fill differing from border: painted pixels stay in the region, and a
// painted pixel is a wall. A pixel of the fill colour is a wall unless it
// was of that colour before the fill and has not been painted yet; such
// pixels are rare, so each row is looked at once, before the fill paints in
// it, and only a row that holds some gets marks (0x80 per pixel) to tell
// them apart. Elsewhere a wall is simply a byte of border or fill, found a
// word at a time.
struct MarkedWalls {
  static constexpr uint8_t kUnseen = 0;
  static constexpr uint8_t kPlain = 1;   // held no pixel of the fill colour
  static constexpr uint8_t kMarked = 2;  // has marks
  // Holds neither colour at all, so is open from edge to edge, until the
  // fill paints in it: found when a whole row is looked at for walls, so
  // that the next look at it costs nothing.
  static constexpr uint8_t kClear = 3;

  Page& page;
  FillScratch& scratch;
  uint8_t fill;
  uint8_t border;
  uint64_t fill_word = 0x0101010101010101ULL * fill;
  uint64_t border_word = 0x0101010101010101ULL * border;

  // The marks of row y, or null for a plain row; looks at the row first.
  const uint8_t* Marks(int y) {
    uint8_t& state = scratch.row_state[static_cast<size_t>(y)];
    const size_t width = static_cast<size_t>(page.width);
    if (state == kUnseen) {
      const uint8_t* row = page.Row(y);
      if (std::memchr(row, fill, width) == nullptr) {
        state = kPlain;
      } else {
        state = kMarked;
        scratch.marked_rows.push_back(y);
        uint8_t* marks = scratch.marks.data() + static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x) marks[x] = row[x] == fill ? 0x80 : 0;
      }
    }
    return state == kMarked ? scratch.marks.data() + static_cast<size_t>(y) * width : nullptr;
  }

  // Bit 7 of each of the eight pixels from x that is a wall.
  template <bool kHasMarks>
  uint64_t WallBits(const uint8_t* row, const uint8_t* marks, int x) const {
    const uint64_t word = LoadWord(row + x);
    uint64_t filled = ZeroBytes(word ^ fill_word);
    if constexpr (kHasMarks) filled &= ~LoadWord(marks + x);
    return ZeroBytes(word ^ border_word) | filled;
  }
  template <bool kHasMarks>
  bool IsWall(const uint8_t* row, const uint8_t* marks, int x) const {
    if (row[x] == border) return true;
    if constexpr (kHasMarks) return row[x] == fill && marks[x] == 0;
    return row[x] == fill;
  }

  // From x, past the blocks of kBlock pixels up to `to` that hold neither
  // border nor fill; returns where the first other block starts, or to + 1
  // when there is none. A rest shorter than a block is looked at as the
  // block that ends at `to`, when that starts no earlier than x did.
  static constexpr int kBlock = 128;
  bool BlockHasWall(const uint8_t* p) const {
    uint8_t any = 0;
    for (int i = 0; i < kBlock; ++i) {
      any |= static_cast<uint8_t>((p[i] == border ? 0xFF : 0) | (p[i] == fill ? 0xFF : 0));
    }
    return any != 0;
  }
  // Whether n pixels from p hold either colour: in one pass, for a whole row
  // that is most likely open, as under a span as wide as the page.
  bool HoldsEither(const uint8_t* p, int n) const {
    uint8_t any = 0;
    for (int i = 0; i < n; ++i) {
      any |= static_cast<uint8_t>((p[i] == border ? 0xFF : 0) | (p[i] == fill ? 0xFF : 0));
    }
    return any != 0;
  }
  int SkipBlocksWithout(const uint8_t* row, int x, int to) const {
    const int from = x;
    for (; x + kBlock - 1 <= to; x += kBlock) {
      if (BlockHasWall(row + x)) return x;
    }
    if (x <= to && to - (kBlock - 1) >= from && !BlockHasWall(row + to - (kBlock - 1))) return to + 1;
    return x;
  }

  // The first x in [from, to] that is open (kOpen) or a wall, or to + 1.
  template <bool kOpen, bool kHasMarks>
  int Forward(const uint8_t* row, const uint8_t* marks, int from, int to) const {
    int x = from;
    if constexpr (!kOpen && !kHasMarks) {
      // A wall is a byte of either colour: a word first, as walls are often
      // that close, then blocks in a form the vectoriser takes.
      if constexpr (kWordScans) {
        if (x + 7 <= to) {
          const uint64_t bits = WallBits<false>(row, nullptr, x);
          if (bits != 0) return x + std::countr_zero(bits) / 8;
          x += 8;
        }
      }
      x = SkipBlocksWithout(row, x, to);
    }
    if constexpr (kWordScans) {
      for (; x + 7 <= to; x += 8) {
        uint64_t bits = WallBits<kHasMarks>(row, marks, x);
        if constexpr (kOpen) bits ^= 0x8080808080808080ULL;
        if (bits != 0) return x + std::countr_zero(bits) / 8;
      }
    }
    for (; x <= to; ++x) {
      if (IsWall<kHasMarks>(row, marks, x) != kOpen) return x;
    }
    return to + 1;
  }
  // The last such x in [from, to], or from - 1.
  template <bool kOpen, bool kHasMarks>
  int Backward(const uint8_t* row, const uint8_t* marks, int from, int to) const {
    int x = to;
    if constexpr (kWordScans) {
      for (; x - 7 >= from; x -= 8) {
        uint64_t bits = WallBits<kHasMarks>(row, marks, x - 7);
        if constexpr (kOpen) bits ^= 0x8080808080808080ULL;
        if (bits != 0) return x - 7 + (63 - std::countl_zero(bits)) / 8;
      }
    }
    for (; x >= from; --x) {
      if (IsWall<kHasMarks>(row, marks, x) != kOpen) return x;
    }
    return from - 1;
  }
  template <bool kOpen>
  int Next(int y, int from, int to) {
    uint8_t& state = scratch.row_state[static_cast<size_t>(y)];
    if (state == kClear) return kOpen && from <= to ? from : to + 1;
    if constexpr (!kOpen) {
      // Where a row not looked at yet holds neither colour, it is open
      // whatever its marks would be: it need not be looked at for that.
      if (state == kUnseen) {
        const int wall = Forward<false, false>(page.Row(y), nullptr, from, to);
        if (wall > to) {
          if (from == 0 && to == page.width - 1) state = kClear;
          return wall;
        }
        // Up to there it holds neither colour: open whatever the marks.
        from = wall;
      }
    }
    const uint8_t* marks = Marks(y);
    const uint8_t* row = page.Row(y);
    return marks ? Forward<kOpen, true>(row, marks, from, to) : Forward<kOpen, false>(row, nullptr, from, to);
  }
  template <bool kOpen>
  int Last(int y, int from, int to) {
    if (scratch.row_state[static_cast<size_t>(y)] == kClear) return kOpen && from <= to ? to : from - 1;
    const uint8_t* marks = Marks(y);
    const uint8_t* row = page.Row(y);
    return marks ? Backward<kOpen, true>(row, marks, from, to) : Backward<kOpen, false>(row, nullptr, from, to);
  }

  // Painting a row's pixels of the fill colour makes them walls.
  void Unmark(int y, int from, int to) {
    uint8_t& state = scratch.row_state[static_cast<size_t>(y)];
    if (state == kClear) state = kPlain;
    if (state != kMarked) return;
    std::memset(scratch.marks.data() + static_cast<size_t>(y) * page.width + from, 0,
                static_cast<size_t>(to - from + 1));
  }

  int LastWallBefore(int y, int x) { return Last<false>(y, 0, x - 1); }
  bool OpenAcross(int y, int from, int to) { return Next<false>(y, from, to) > to; }
  int NextOpen(int y, int from, int to) { return Next<true>(y, from, to); }

  // As for BorderWalls, but the walls between the pieces keep their colour:
  // border stays border, and the others are painted pixels already.
  bool PaintHull(int y, int x_open, int first, int to, int next, int& last, int64_t& painted) {
    if (next < 0 || next >= page.height) return false;
    if (Next<false>(next, first, first) == first) return false;
    const int last_open = Last<true>(y, x_open, to);
    last = Next<false>(y, last_open + 1, page.width - 1) - 1;
    if (!OpenAcross(next, first, last)) return false;
    const uint8_t* marks = Marks(y);
    painted = marks ? PaintAround<true>(y, marks, first, last) : PaintAround<false>(y, nullptr, first, last);
    Unmark(y, first, last);
    return true;
  }
  // Paints the open pixels of row y in [from, to]; returns how many.
  template <bool kHasMarks>
  int64_t PaintAround(int y, const uint8_t* marks, int from, int to) {
    uint8_t* row = page.Row(y);
    int64_t walls = 0;
    int x = from;
    if constexpr (!kHasMarks) {
      // Whole blocks byte by byte in a form the vectoriser takes, with masks
      // of 0xFF; a block's walls fit in a byte.
      for (; x + kBlock - 1 <= to; x += kBlock) {
        uint8_t* p = row + x;
        uint8_t block_walls = 0;
        for (int i = 0; i < kBlock; ++i) {
          const uint8_t is_border = p[i] == border ? 0xFF : 0;
          const uint8_t is_fill = p[i] == fill ? 0xFF : 0;
          block_walls = static_cast<uint8_t>(block_walls - (is_border | is_fill));
          p[i] = static_cast<uint8_t>((border & is_border) | (fill & ~is_border));
        }
        walls += block_walls;
      }
    }
    if constexpr (kWordScans) {
      for (; x + 7 <= to; x += 8) {
        const uint64_t wall = WallBits<kHasMarks>(row, marks, x);
        // Summed by a multiply: a population count is a library call without POPCNT.
        walls += static_cast<int64_t>(((wall >> 7) * 0x0101010101010101ULL) >> 56);
        const uint64_t word = LoadWord(row + x);
        const uint64_t keep = (ZeroBytes(word ^ border_word) >> 7) * 0xFF;
        StoreWord(row + x, (word & keep) | (fill_word & ~keep));
      }
    }
    for (; x <= to; ++x) {
      walls += IsWall<kHasMarks>(row, marks, x) ? 1 : 0;
      if (row[x] != border) row[x] = fill;
    }
    return (to - from + 1) - walls;
  }
  int PieceEnd(int y, int x_open) { return Next<false>(y, x_open + 1, page.width - 1) - 1; }
  void PaintPiece(int y, int first, int last) {
    FillBytes(page.Row(y) + first, last - first + 1, fill);
    Unmark(y, first, last);
  }
  int PaintSpan(int y, int first, int x_open) {
    const int last = PieceEnd(y, x_open);
    PaintPiece(y, first, last);
    return last;
  }
  // Rows from y on, going dy, open from edge to edge: painted at once.
  int PaintOpenRows(int y, int dy) {
    const int width = page.width;
    int rows = 0;
    for (int r = y; r >= 0 && r < page.height; r += dy, ++rows) {
      uint8_t& state = scratch.row_state[static_cast<size_t>(r)];
      if (state == kUnseen && !HoldsEither(page.Row(r), width)) {
        // No border and no fill colour at all: plain and open.
        state = kPlain;
      } else if (!OpenAcross(r, 0, width - 1)) {
        break;
      }
      std::memset(page.Row(r), fill, static_cast<size_t>(width));
      Unmark(r, 0, width - 1);
    }
    return rows;
  }
  // Leaves the scratch as it was found: no marks, every row unseen.
  void Clear() {
    for (const int y : scratch.marked_rows) {
      std::memset(scratch.marks.data() + static_cast<size_t>(y) * page.width, 0, static_cast<size_t>(page.width));
    }
    scratch.marked_rows.clear();
    std::fill(scratch.row_state.begin(), scratch.row_state.end(), kUnseen);
  }
};

// Span fill from an open pixel (x, y). A work item is a painted span of row y
// whose neighbours in row y + dy are still to be explored. Each painted span
// pushes at most three items, so the work list stays within three items per
// pixel of the page.
// Spans narrower than this seldom hold several pieces: the hull is not tried.
constexpr int kHullSpan = 16;

template <typename Walls>
int64_t SpanFill(Page& page, int x, int y, Walls& walls, FillScratch& scratch) {
  VERIFY(page.Contains(x, y));
  std::vector<FillScratch::Span>& work = scratch.work;
  work.clear();
  // The painted box in locals while the fill runs: the scratch's fields,
  // reached through a reference, would be stored on every span.
  int left = 0, right = 0, top = 0, bottom = 0;
  const auto painted_box = [&](int x1, int x2, int row1, int row2) {
    left = std::min(left, x1);
    right = std::max(right, x2);
    top = std::min(top, std::min(row1, row2));
    bottom = std::max(bottom, std::max(row1, row2));
  };
  const auto push = [&](int x1, int x2, int row, int dy) {
    if (row + dy >= 0 && row + dy < page.height) work.push_back({x1, x2, row, dy});
  };
  const int seed_first = walls.LastWallBefore(y, x) + 1;
  const int seed_last = walls.PaintSpan(y, seed_first, x);
  int64_t painted = seed_last - seed_first + 1;
  left = seed_first;
  right = seed_last;
  top = bottom = y;
  push(seed_first, seed_last, y, 1);
  push(seed_first, seed_last, y, -1);

  // A row that paints one piece within reach of the next row keeps that
  // piece in hand as the next span, instead of a round trip through the
  // work list: so goes every row of a convex shape.
  FillScratch::Span span{};
  bool in_hand = false;
  for (;;) {
    if (!in_hand) {
      if (work.empty()) break;
      span = work.back();
      work.pop_back();
    }
    in_hand = false;
    const int row = span.y + span.dy;
    if (span.x1 == 0 && span.x2 == page.width - 1) {
      // Under a span as wide as the page, each row open from edge to edge
      // would only paint itself and pass the same span on: take them together.
      const int rows = walls.PaintOpenRows(row, span.dy);
      if (rows > 0) {
        painted += static_cast<int64_t>(rows) * page.width;
        painted_box(0, page.width - 1, row, row + (rows - 1) * span.dy);
        push(0, page.width - 1, row + (rows - 1) * span.dy, span.dy);
        continue;
      }
    }
    const size_t pieces_start = work.size();
    int hull_first = 0;
    int hull_last = -1;
    int pieces = 0;
    int x_open = walls.NextOpen(row, span.x1, span.x2);
    if (x_open > span.x2) continue;
    // Only a piece that starts at the span's first pixel can reach further left.
    int first = x_open == span.x1 ? walls.LastWallBefore(row, x_open) + 1 : x_open;
    int last = walls.PieceEnd(row, x_open);
    {
      // A piece that runs to the span's end (as in every row of a disc) is
      // the only one: there is no hull to try.
      int64_t hull_painted = 0;
      if (span.x2 - span.x1 >= kHullSpan && last + 1 < span.x2 &&
          walls.PaintHull(row, x_open, first, span.x2, row + span.dy, hull_last, hull_painted)) {
        painted += hull_painted;
        painted_box(first, hull_last, row, row);
        push(first, hull_last, row, span.dy);
        if (first < span.x1) push(first, span.x1 - 1, row, -span.dy);
        if (hull_last > span.x2) push(span.x2 + 1, hull_last, row, -span.dy);
        continue;
      }
    }
    for (;;) {
      walls.PaintPiece(row, first, last);
      painted += last - first + 1;
      painted_box(first, last, row, row);
      // The first piece goes to the work list only once a second one shows.
      if (pieces++ == 0) {
        hull_first = first;
      } else {
        if (pieces == 2) push(hull_first, hull_last, row, span.dy);
        push(first, last, row, span.dy);
      }
      hull_last = last;
      x_open = walls.NextOpen(row, last + 2, span.x2);
      if (x_open > span.x2) break;
      first = x_open;
      last = walls.PieceEnd(row, x_open);
    }
    // When the next row is open under all the pieces, each of them would
    // find and paint the same run there: one item for their hull does it.
    const int next = row + span.dy;
    if (pieces > 1 && next >= 0 && next < page.height && walls.OpenAcross(next, hull_first, hull_last)) {
      work.resize(pieces_start);
      push(hull_first, hull_last, row, span.dy);
    }
    // Parts beyond the parent span also border unexplored pixels behind.
    if (hull_first < span.x1) push(hull_first, span.x1 - 1, row, -span.dy);
    if (hull_last > span.x2) push(span.x2 + 1, hull_last, row, -span.dy);
    if (pieces == 1 && next >= 0 && next < page.height) {
      span = {hull_first, hull_last, row, span.dy};
      in_hand = true;
    }
  }
  scratch.left = left;
  scratch.right = right;
  scratch.top = top;
  scratch.bottom = bottom;
  return painted;
}

}  // namespace

int64_t FloodFillPixels(Page& page, int64_t x, int64_t y, uint8_t fill, uint8_t border, FillScratch& scratch) {
  VerifyPage(page);
  scratch.left = scratch.top = 0;
  scratch.right = scratch.bottom = -1;
  if (!page.Contains(x, y)) return 0;
  const int sx = static_cast<int>(x);
  const int sy = static_cast<int>(y);
  if (page.At(sx, sy) == border) return 0;
  if (fill == border) {
    BorderWalls walls{page, border};
    return SpanFill(page, sx, sy, walls, scratch);
  }
  const size_t size = static_cast<size_t>(page.width) * page.height;
  if (scratch.marks.size() != size) scratch.marks.assign(size, 0);
  if (scratch.row_state.size() != static_cast<size_t>(page.height)) scratch.row_state.assign(page.height, 0);
  MarkedWalls walls{page, scratch, fill, border};
  const int64_t painted = SpanFill(page, sx, sy, walls, scratch);
  walls.Clear();
  return painted;
}

}  // namespace glimpt

// Lines on a page of attribute bytes. A line is clipped to the page before
// it is walked, so that its cost follows its visible part.
#include "display/raster_lines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "display/raster_common.h"
#include "display/verify.h"

namespace glimpt {
namespace {

using raster::StoreWord;
using raster::VerifyPage;

// Ceiling of n / d for n >= 0 and d > 0.
template <typename Int>
Int CeilDiv(Int n, Int d) {
  return (n + d - 1) / d;
}

template <typename Int>
Int Abs(Int v) {
  return v < 0 ? -v : v;
}

// 128-bit integers: GCC and Clang on every 64-bit target, WebAssembly included.
using Int128 = __int128;

// Within this magnitude every product of the exact clip fits in int64 ...
constexpr int64_t kNarrowLimit = int64_t{1} << 24;
// ... and within this one in 128 bits: extents below 2^63, steps to the page
// below 2^62 + 2^31, products below 2^127.
constexpr int64_t kExactLimit = int64_t{1} << 62;

bool Within(int64_t v, int64_t limit) { return v >= -limit && v <= limit; }

// Shortens a segment with far ends, in long double, to the page grown by a wide
// margin. Only ends outside that margin move, and with the margin this wide a
// moved end shifts the visible part by a tiny fraction of a pixel when the
// other end is near the page. Returns false when the segment misses it.
bool PreClipLine(const Page& page, int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2) {
  const long double margin = static_cast<long double>(kExactLimit / 2);
  const long double x_min = -margin;
  const long double y_min = -margin;
  const long double x_max = page.width - 1 + margin;
  const long double y_max = page.height - 1 + margin;
  const long double ax = static_cast<long double>(x1);
  const long double ay = static_cast<long double>(y1);
  const long double dx = static_cast<long double>(x2) - ax;
  const long double dy = static_cast<long double>(y2) - ay;
  long double t0 = 0;
  long double t1 = 1;
  // Liang-Barsky: keeps the parameters t with p * t <= q.
  const auto keep = [&](long double p, long double q) {
    if (p == 0) return q >= 0;
    const long double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!keep(-dx, ax - x_min) || !keep(dx, x_max - ax) || !keep(-dy, ay - y_min) || !keep(dy, y_max - ay)) {
    return false;
  }
  if (t0 > 0) {
    x1 = std::llround(ax + t0 * dx);
    y1 = std::llround(ay + t0 * dy);
  }
  if (t1 < 1) {
    x2 = std::llround(ax + t1 * dx);
    y2 = std::llround(ay + t1 * dy);
  }
  return true;
}

// Runs of a line along a row of len pixels, where len is q or q + 1 and q
// lies in [Word bytes, 2 * Word bytes): two overlapping word stores.
template <typename Word>
struct WordRuns {
  Word pattern;
  void operator()(uint8_t* p, int64_t len) const {
    StoreWord(p, pattern);
    StoreWord(p + len - static_cast<int64_t>(sizeof(Word)), pattern);
  }
};

// Up to this many pixels a flat line is walked pixel by pixel.
constexpr int64_t kShortLine = 24;

// Writes `count` pixels of a line from p. Step i moves i `major` bytes and
// floor((r + i s) / d) `minor` bytes, r in [0, d) being where the first
// pixel lies between two minor steps (d = 2 am, s = 2 an as below): the
// error term of Bresenham's walk, written out. Lines steeper than one step in
// two, and short lines, walk pixel by pixel; the others a run at a time, a
// run being q or q + 1 pixels for q = floor(d / s).
void WalkLine(uint8_t* p, ptrdiff_t major, ptrdiff_t minor, int64_t count, int64_t r, int64_t s, int64_t d,
              uint8_t attr) {
  // At most one minor step per pixel, and the first pixel between two.
  VERIFY(count > 0 && s >= 0 && s <= d && r >= 0 && r < d);
  if (s == 0) {
    // Horizontal or vertical: one run.
    if (major == 1) {
      std::memset(p, attr, static_cast<size_t>(count));
      return;
    }
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
      p[0] = attr;
      p[major] = attr;
      p[2 * major] = attr;
      p[3 * major] = attr;
      p += 4 * major;
    }
    for (; i < count; ++i, p += major) *p = attr;
    return;
  }
  if (2 * s > d || count <= kShortLine) {
    // Runs of one or two pixels, or a line too short to pay for the two
    // divisions that runs need: pixel by pixel, without branches.
    int64_t e = r - d;
    for (; count > 0; --count) {
      *p = attr;
      e += s;
      const bool carry = e >= 0;
      p += major + (carry ? minor : 0);
      e -= carry ? d : 0;
    }
    return;
  }
  // After a carry the remainder g lies in [0, s), and the next run is q + 1
  // long when g < rest, else q; chosen without a branch.
  const int64_t q = d / s;
  const int64_t rest = d % s;
  const auto runs = [&](auto&& fill_run) {
    int64_t run = CeilDiv(d - r, s);
    int64_t g = r - d + run * s;
    while (count > run) {
      fill_run(p, run);
      count -= run;
      p += run * major + minor;
      const bool longer = g < rest;
      run = q + (longer ? 1 : 0);
      g += longer ? s - rest : -rest;
    }
    fill_run(p, count);
  };
  if (major != 1) {
    runs([&](uint8_t* at, int64_t len) {
      for (int64_t i = 0; i < len; ++i) at[i * major] = attr;
    });
    return;
  }
  // Along a row. The first and last runs may be shorter than q: those are
  // written byte by byte; the others by the run length's class.
  const auto bytes = [&](uint8_t* at, int64_t len) {
    for (int64_t i = 0; i < len; ++i) at[i] = attr;
  };
  const auto by_class = [&](auto fill) {
    return [&, fill](uint8_t* at, int64_t len) {
      if (len >= q) fill(at, len);
      else bytes(at, len);
    };
  };
  if (q < 4) {
    runs(by_class(WordRuns<uint16_t>{static_cast<uint16_t>(0x0101u * attr)}));
  } else if (q < 8) {
    runs(by_class(WordRuns<uint32_t>{0x01010101u * attr}));
  } else if (q < 16) {
    runs(by_class(WordRuns<uint64_t>{0x0101010101010101ULL * attr}));
  } else {
    runs([&](uint8_t* at, int64_t len) { std::memset(at, attr, static_cast<size_t>(len)); });
  }
}

// The visible part of a line of huge extent: at most a page's width or
// height of pixels, one at a time, the error term in 128 bits.
void WalkLineWide(uint8_t* p, ptrdiff_t major, ptrdiff_t minor, int64_t count, Int128 r, Int128 s, Int128 d,
                  uint8_t attr) {
  VERIFY(count > 0 && s >= 0 && s <= d && r >= 0 && r < d);
  Int128 e = r - d;
  for (;;) {
    *p = attr;
    if (--count == 0) return;
    e += s;
    p += major;
    if (e >= 0) {
      p += minor;
      e -= d;
    }
  }
}

// The exact clip of a line whose coordinates lie within the limit of Wide
// (kNarrowLimit for int64, kExactLimit for Int128). Step i of the walk along
// the major axis lies at minor offset k(i) = floor((2 i an + am) / (2 am)),
// am and an being the major and minor extents: halves round away from the
// start. The visible steps are solved for directly from that formula.
template <typename Wide>
int64_t DrawLineExact(Page& page, Wide x1, Wide y1, Wide x2, Wide y2, uint8_t attr) {
  if (x1 == x2 && y1 == y2) return PlotPixel(page, static_cast<int64_t>(x1), static_cast<int64_t>(y1), attr);
  const bool x_major = Abs(x2 - x1) >= Abs(y2 - y1);
  // Walk the major axis upwards, so a line and its reverse are the same pixels.
  if (x_major ? x2 < x1 : y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const Wide m1 = x_major ? x1 : y1;
  const Wide n1 = x_major ? y1 : x1;
  const Wide am = x_major ? x2 - x1 : y2 - y1;
  const Wide dn = x_major ? y2 - y1 : x2 - x1;
  const Wide an = Abs(dn);
  const Wide m_size = x_major ? page.width : page.height;
  const Wide n_size = x_major ? page.height : page.width;

  Wide i_lo = std::max<Wide>(0, -m1);
  Wide i_hi = std::min<Wide>(am, m_size - 1 - m1);
  // The range of k(i) that lies on the page.
  const Wide k_lo = dn >= 0 ? -n1 : n1 - (n_size - 1);
  const Wide k_hi = dn >= 0 ? n_size - 1 - n1 : n1;
  if (k_hi < 0 || k_lo > an) return 0;
  if (an > 0) {
    // k(i) >= k  <=>  i >= (2k - 1) am / (2 an);  k(i) <= k  <=>  i < (2k + 1) am / (2 an).
    if (k_lo > 0) i_lo = std::max(i_lo, CeilDiv<Wide>((2 * k_lo - 1) * am, 2 * an));
    if (k_hi < an) i_hi = std::min(i_hi, CeilDiv<Wide>((2 * k_hi + 1) * am, 2 * an) - 1);
  }
  if (i_lo > i_hi) return 0;

  const Wide d = 2 * am;
  const Wide s = 2 * an;
  // From the first end, k(0) = 0 and the remainder is am: no division.
  const Wide numerator = s * i_lo + am;
  const Wide k = i_lo == 0 ? 0 : numerator / d;
  const Wide r = i_lo == 0 ? am : numerator % d;
  const auto m = static_cast<int64_t>(m1 + i_lo);
  const auto n = static_cast<int64_t>(dn >= 0 ? n1 + k : n1 - k);
  const int64_t x = x_major ? m : n;
  const int64_t y = x_major ? n : m;
  const ptrdiff_t stride = page.width;
  const ptrdiff_t minor_sign = dn >= 0 ? 1 : -1;
  const ptrdiff_t major = x_major ? 1 : stride;
  const ptrdiff_t minor = x_major ? minor_sign * stride : minor_sign;
  const auto count = static_cast<int64_t>(i_hi - i_lo + 1);
  // The solved range starts on the page and stays within its major extent.
  VERIFY(page.Contains(x, y) && count <= m_size);
  uint8_t* const start = page.Row(static_cast<int>(y)) + x;
  if constexpr (sizeof(Wide) == sizeof(int64_t)) {
    WalkLine(start, major, minor, count, r, s, d, attr);
  } else {
    WalkLineWide(start, major, minor, count, r, s, d, attr);
  }
  return count;
}

// Both ends on the page, the common case: the walk from the first end, as
// DrawLineExact would start it, without solving for the visible part. Short
// lines, most of what the effects draw, are walked here, so that the call
// costs little more than its pixels.
int64_t DrawLineOnPage(Page& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t attr) {
  const ptrdiff_t stride = page.width;
  const int64_t dx = x2 - x1;
  const int64_t dy = y2 - y1;
  const int64_t ax = Abs(dx);
  const int64_t ay = Abs(dy);
  // Walk the major axis upwards, so a line and its reverse are the same pixels.
  const bool x_major = ax >= ay;
  const bool from_second = x_major ? dx < 0 : dy < 0;
  const int64_t x = from_second ? x2 : x1;
  const int64_t y = from_second ? y2 : y1;
  // The minor axis's direction from the end the walk starts at.
  const bool minor_up = (x_major ? dy : dx) < 0 ? !from_second : from_second;
  const int64_t am = x_major ? ax : ay;
  const int64_t an = x_major ? ay : ax;
  const ptrdiff_t major = x_major ? 1 : stride;
  const ptrdiff_t minor_step = x_major ? stride : 1;
  const ptrdiff_t minor = minor_up ? -minor_step : minor_step;
  uint8_t* p = page.pixels.data() + y * stride + x;
  int64_t count = am + 1;
  if (count > kShortLine) {
    WalkLine(p, major, minor, count, am, 2 * an, 2 * am, attr);
    return count;
  }
  // WalkLine's pixel-by-pixel walk, the error term starting at r - d = -am.
  const int64_t s = 2 * an;
  const int64_t d = 2 * am;
  int64_t e = -am;
  for (;;) {
    *p = attr;
    if (--count == 0) break;
    e += s;
    const bool carry = e >= 0;
    p += major + (carry ? minor : 0);
    e -= carry ? d : 0;
  }
  return am + 1;
}

// Lines with an end off the page, out of line so that the common case
// above stays a small call.
[[gnu::noinline]] int64_t DrawLineClipped(Page& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                                          uint8_t attr) {
  if (page.width <= 0 || page.height <= 0) return 0;
  const auto within = [&](int64_t limit) {
    return Within(x1, limit) && Within(y1, limit) && Within(x2, limit) && Within(y2, limit);
  };
  if (within(kNarrowLimit)) return DrawLineExact<int64_t>(page, x1, y1, x2, y2, attr);
  if (!within(kExactLimit)) {
    // Same order either way round, so a line and its reverse still agree.
    if (std::pair(x2, y2) < std::pair(x1, y1)) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    if (!PreClipLine(page, x1, y1, x2, y2)) return 0;
  }
  return DrawLineExact<Int128>(page, x1, y1, x2, y2, attr);
}

}  // namespace

int64_t PlotPixel(Page& page, int64_t x, int64_t y, uint8_t attr) {
  VerifyPage(page);
  if (!page.Contains(x, y)) return 0;
  page.Set(static_cast<int>(x), static_cast<int>(y), attr);
  return 1;
}

int64_t DrawLinePixels(Page& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t attr) {
  VerifyPage(page);
  if (page.Contains(x1, y1) && page.Contains(x2, y2)) return DrawLineOnPage(page, x1, y1, x2, y2, attr);
  return DrawLineClipped(page, x1, y1, x2, y2, attr);
}

}  // namespace glimpt

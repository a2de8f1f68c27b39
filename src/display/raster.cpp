// Raster primitives on a page of attribute bytes. Every primitive clips to the
// page before it walks, so its cost follows the visible part of the shape.
#include "display/raster.h"

#include "display/verify.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <tuple>
#include <utility>

namespace glimpt {
namespace {

// Ceiling of n / d for n >= 0 and d > 0.
template <typename Int>
Int CeilDiv(Int n, Int d) {
  return (n + d - 1) / d;
}

template <typename Int>
Int Abs(Int v) {
  return v < 0 ? -v : v;
}

// Every primitive indexes rows by width: a page must hold exactly its pixels.
void VerifyPage(const Page& page) {
  VERIFY(page.width >= 0 && page.height >= 0);
  VERIFY(page.pixels.size() == static_cast<size_t>(page.width) * static_cast<size_t>(page.height));
}

// 128-bit integers: GCC and Clang on every 64-bit target, WebAssembly included.
using Int128 = __int128;

// ---------------------------------------------------------------------------
// Lines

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

// Stores v at p, whatever the alignment.
template <typename Word>
void StoreWord(uint8_t* p, Word v) {
  std::memcpy(p, &v, sizeof v);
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


// ---------------------------------------------------------------------------
// Ellipses

// Radii beyond this are taken as this: the predicate below then still resolves
// single pixels, and every offset fits comfortably in int64.
constexpr double kMaxRadius = 1099511627776.0;  // 2^40

double SaneRadius(double r) {
  if (!(r >= 0)) return 0;  // negative or NaN
  return std::min(r, kMaxRadius);
}

// The outline of an ellipse is the inner boundary of a digital disc: the
// pixels of the disc with a 4-neighbour outside it. Any 4-connected path from
// the disc's inside to its outside passes through such a pixel, so a fill
// started inside cannot leak, whatever the radii. The disc holds the offsets
// (u, v) with (u / A)^2 + (v / B)^2 < 1 for A and B half a pixel beyond the
// radii, which gives a radius-10 circle the usual x^2 + y^2 <= 110 shape and a
// radius below one half a single row or column.
//
// Offsets are handled by quadrant (u, v >= 0) and mirrored. W(v) is the last
// column of row v in the disc and H(u) the last row of column u; a quadrant
// pixel is on the outline when u = W(v) or v = H(u). Rows from split_v up are
// walked row by row (there the outline is flat), the rest column by column.
class EllipseOutline {
 public:
  EllipseOutline(double rx, double ry) {
    const double a = SaneRadius(rx) + 0.5;
    const double b = SaneRadius(ry) + 0.5;
    a2_ = a * a;
    b2_ = b * b;
    a2b2_ = a2_ * b2_;
    inv_a2_ = 1 / a2_;
    inv_b2_ = 1 / b2_;
    // W(0) and H(0) lie just below a and b: found from there by the steps
    // that make HalfWidth's guess exact, without its square root.
    max_u_ = LastInside(static_cast<int64_t>(a), [&](int64_t u) { return Inside(u, 0); });
    max_v_ = LastInside(static_cast<int64_t>(b), [&](int64_t v) { return Inside(0, v); });
  }

  int64_t max_u() const { return max_u_; }
  int64_t max_v() const { return max_v_; }

  // True when the quadrant offset (u, v) lies in the disc. Monotone in u and
  // in v even with rounding, so W and H always describe the same disc. The
  // two terms are separate statements, so that no compiler fuses one of
  // them into the sum: for a circle the test is then the same both ways
  // round, Inside(u, v) == Inside(v, u), to the last bit.
  bool Inside(int64_t u, int64_t v) const {
    const double du = static_cast<double>(u);
    const double dv = static_cast<double>(v);
    const double across = du * du * b2_;
    const double down = dv * dv * a2_;
    return across + down < a2b2_;
  }

  // The last t for which in(t) holds, in(t) being monotone, true at 0 and
  // false far enough on: from a guess near it.
  template <typename In>
  static int64_t LastInside(int64_t guess, In&& in) {
    while (in(guess + 1)) ++guess;
    while (!in(guess)) --guess;
    return guess;
  }

  // W(v), or -1 when row v misses the disc.
  int64_t HalfWidth(int64_t v) const {
    if (!Inside(0, v)) return -1;
    const double dv = static_cast<double>(v);
    // A first guess; the steps below make it exact.
    int64_t u = static_cast<int64_t>(std::sqrt(std::max(0.0, (a2b2_ - dv * dv * a2_) * inv_b2_)));
    while (Inside(u + 1, v)) ++u;
    while (!Inside(u, v)) --u;
    return u;
  }

  // H(u), or -1 when column u misses the disc.
  int64_t HalfHeight(int64_t u) const {
    if (!Inside(u, 0)) return -1;
    const double du = static_cast<double>(u);
    int64_t v = static_cast<int64_t>(std::sqrt(std::max(0.0, (a2b2_ - du * du * b2_) * inv_a2_)));
    while (Inside(u, v + 1)) ++v;
    while (!Inside(u, v)) --v;
    return v;
  }

  // The columns u_first..u_last of the outline's pixels in quadrant row v
  // (0 <= v <= max_v): from W(v + 1) + 1, at least W(v) itself, to W(v).
  std::pair<int64_t, int64_t> QuadrantRow(int64_t v) const {
    const int64_t w = HalfWidth(v);
    return {std::max<int64_t>(0, std::min(HalfWidth(v + 1) + 1, w)), w};
  }

  // W(v + 1) from w = W(v), and H(u + 1) from h = H(u), stepping inwards.
  // Where the outline is steep the first step is a toss-up, but a branch the
  // processor runs ahead of still beats choosing without one: then each
  // step's disc test waits for the one before.
  int64_t NextHalfWidth(int64_t w, int64_t v) const {
    while (w >= 0 && !Inside(w, v + 1)) --w;
    return w;
  }
  int64_t NextHalfHeight(int64_t h, int64_t u) const {
    while (h >= 0 && !Inside(u + 1, h)) --h;
    return h;
  }

  // Paints an outline that lies wholly on the page around the pixel at
  // `centre`, as the midpoint walk does: where the outline is steep a row at
  // a time, where it is flat a column at a time, so that each step is one
  // pixel (rarely more) mirrored into the four quadrants. Any row S may part
  // the two: rows below S come from the outline's rows, the others from its
  // columns; S is the first row whose run is longer than a pixel or touches
  // the vertical axis. Returns the pixels painted.
  int64_t PaintWhole(uint8_t* centre, ptrdiff_t stride, uint8_t attr) const {
    // Row 0, on the horizontal axis, mirrored left to right only.
    int64_t w = max_u_;
    int64_t w_next = NextHalfWidth(w, 0);
    const int64_t u0 = std::max<int64_t>(0, std::min(w_next + 1, w));
    int64_t pixels = 0;
    if (u0 == 0) {
      std::memset(centre - w, attr, static_cast<size_t>(2 * w + 1));
      pixels += 2 * w + 1;
    } else {
      std::memset(centre + u0, attr, static_cast<size_t>(w - u0 + 1));
      std::memset(centre - w, attr, static_cast<size_t>(w - u0 + 1));
      pixels += 2 * (w - u0 + 1);
    }
    // The steep rows: the run of row v is the single pixel W(v) while
    // W(v + 1) >= W(v) - 1 >= 0.
    int64_t v = 1;
    for (w = w_next; v <= max_v_; ++v, w = w_next) {
      w_next = NextHalfWidth(w, v);
      if (w < 1 || w_next < w - 1) break;
      uint8_t* const up = centre - v * stride;
      uint8_t* const down = centre + v * stride;
      up[w] = attr;
      up[-w] = attr;
      down[w] = attr;
      down[-w] = attr;
      pixels += 4;
    }
    // The rest, rows S = v and up, column by column: in column u the rows
    // from H(u + 1) + 1 (at least H(u) itself, and at least S) to H(u).
    const int64_t split = v;
    int64_t h = max_v_;
    for (int64_t u = 0; h >= split; ++u) {
      const int64_t h_next = NextHalfHeight(h, u);
      const int64_t lo = std::max(std::min(h_next + 1, h), split);
      for (int64_t row = lo; row <= h; ++row) {
        uint8_t* const up = centre - row * stride;
        uint8_t* const down = centre + row * stride;
        up[u] = attr;
        up[-u] = attr;
        down[u] = attr;
        down[-u] = attr;
      }
      // Column 0, on the vertical axis, is mirrored top to bottom only.
      pixels += (u == 0 ? 2 : 4) * (h - lo + 1);
      h = h_next;
    }
    return pixels;
  }

  // W(v) for the rows 0..max_v into w[0..max_v], and w[max_v + 1] = -1;
  // each W from the one before by stepping inwards. A circle's disc is the
  // same mirrored across the diagonal, so there only the rows down to the
  // first no wider than its own offset are walked: past it, W(t) is the
  // last row at least t wide, which lies among those.
  void QuadrantWidths(int32_t* w) const {
    int64_t width = max_u_;
    w[0] = static_cast<int32_t>(width);
    int64_t v = 0;
    if (a2_ == b2_) {
      // W(v) > v keeps v + 1 <= W(v) <= max_u = max_v.
      while (width > v) {
        width = NextHalfWidth(width, v);
        w[++v] = static_cast<int32_t>(width);
      }
      // W(v) <= v < t from here, and W(0) = max_v >= t.
      int64_t row = v;
      for (int64_t t = v + 1; t <= max_v_; ++t) {
        while (w[row] < t) --row;
        w[t] = static_cast<int32_t>(row);
      }
    } else {
      for (; v < max_v_; ++v) {
        width = NextHalfWidth(width, v);
        w[v + 1] = static_cast<int32_t>(width);
      }
    }
    w[max_v_ + 1] = -1;
  }

  // True when the quadrant offset (u, v) is an outline pixel.
  bool OnOutline(int64_t u, int64_t v) const {
    if (!Inside(u, v)) return false;
    return !Inside(u + 1, v) || !Inside(u, v + 1);
  }

  // True when the whole outline lies on the page: Trace then hands over the
  // runs in the order of TraceWhole. Written so that no centre, however far,
  // overflows.
  bool WhollyOn(const Page& page, int64_t cx, int64_t cy) const {
    return cx >= max_u_ && cx < page.width - max_u_ && cy >= max_v_ && cy < page.height - max_v_;
  }

  // Hands every visible outline pixel once to the sink, as horizontal runs
  // sink.Row(y, x_first, x_last) and vertical runs sink.Column(x, y_first,
  // y_last), all clipped to the page. Rows and columns off the page are
  // skipped without being looked at.
  template <typename Sink>
  void Trace(const Page& page, int64_t cx, int64_t cy, Sink& sink) const {
    if (page.width <= 0 || page.height <= 0) return;
    if (cx < -max_u_ || cx > page.width - 1 + max_u_ || cy < -max_v_ || cy > page.height - 1 + max_v_) return;
    if (WhollyOn(page, cx, cy)) {
      TraceWhole(cx, cy, sink);
      return;
    }
    // Only the clipped walk splits rows from columns, where the slope is one.
    const double slope_one_v = std::ceil(b2_ / std::sqrt(a2_ + b2_));
    split_v_ = std::clamp<int64_t>(static_cast<int64_t>(slope_one_v), 0, max_v_ + 1);
    split_u_ = std::max<int64_t>(0, HalfWidth(split_v_));
    TraceRows(page, cx, cy, sink);
    TraceColumns(page, cx, cy, sink);
  }

 private:
  // An outline wholly on the page, row by row with nothing to clip. W(v + 1)
  // follows from W(v) by stepping inwards, so the whole quadrant costs one
  // test of the disc per step along either axis, like the midpoint walk.
  template <typename Sink>
  void TraceWhole(int64_t cx, int64_t cy, Sink& sink) const {
    VERIFY(max_u_ >= 0 && max_v_ >= 0);
    const int x = static_cast<int>(cx);
    const int y = static_cast<int>(cy);
    int w = static_cast<int>(max_u_);
    const int max_v = static_cast<int>(max_v_);
    for (int v = 0; v <= max_v; ++v) {
      const int w_next = static_cast<int>(NextHalfWidth(w, v));
      const int u0 = std::max(0, std::min(w_next + 1, w));
      if (u0 == 0) {
        sink.Row(y - v, x - w, x + w);
        if (v != 0) sink.Row(y + v, x - w, x + w);
      } else {
        sink.Row(y - v, x - w, x - u0);
        sink.Row(y - v, x + u0, x + w);
        if (v != 0) {
          sink.Row(y + v, x - w, x - u0);
          sink.Row(y + v, x + u0, x + w);
        }
      }
      w = w_next;
    }
  }

  // Calls walk(first, last) for the union, in increasing order, of the
  // offsets t in [lo, hi] with c - t or c + t in [0, size).
  template <typename Walk>
  static void ForVisibleOffsets(int64_t lo, int64_t hi, int64_t c, int64_t size, Walk&& walk) {
    int64_t a_lo = std::max(lo, c - (size - 1));  // c - t on the page
    int64_t a_hi = std::min(hi, c);
    int64_t b_lo = std::max(lo, -c);  // c + t on the page
    int64_t b_hi = std::min(hi, size - 1 - c);
    const bool a_empty = a_lo > a_hi;
    const bool b_empty = b_lo > b_hi;
    if (a_empty && b_empty) return;
    if (a_empty || b_empty) {
      if (a_empty) walk(b_lo, b_hi);
      else walk(a_lo, a_hi);
      return;
    }
    if (b_lo < a_lo) {
      std::swap(a_lo, b_lo);
      std::swap(a_hi, b_hi);
    }
    if (b_lo <= a_hi + 1) {
      walk(a_lo, std::max(a_hi, b_hi));
    } else {
      walk(a_lo, a_hi);
      walk(b_lo, b_hi);
    }
  }

  template <typename Sink>
  static void EmitRow(const Page& page, int64_t y, int64_t x_first, int64_t x_last, Sink& sink) {
    if (y < 0 || y >= page.height) return;
    x_first = std::max<int64_t>(x_first, 0);
    x_last = std::min<int64_t>(x_last, page.width - 1);
    if (x_first <= x_last) sink.Row(static_cast<int>(y), static_cast<int>(x_first), static_cast<int>(x_last));
  }

  template <typename Sink>
  static void EmitColumn(const Page& page, int64_t x, int64_t y_first, int64_t y_last, Sink& sink) {
    if (x < 0 || x >= page.width) return;
    y_first = std::max<int64_t>(y_first, 0);
    y_last = std::min<int64_t>(y_last, page.height - 1);
    if (y_first <= y_last) sink.Column(static_cast<int>(x), static_cast<int>(y_first), static_cast<int>(y_last));
  }

  // The outline's pixels in rows v >= split_v: in row v the columns from
  // W(v + 1) + 1 (at least W(v) itself) to W(v).
  template <typename Sink>
  void TraceRows(const Page& page, int64_t cx, int64_t cy, Sink& sink) const {
    ForVisibleOffsets(split_v_, max_v_, cy, page.height, [&](int64_t v_first, int64_t v_last) {
      int64_t w = HalfWidth(v_first);
      for (int64_t v = v_first; v <= v_last; ++v) {
        const int64_t w_next = HalfWidth(v + 1);
        const int64_t u0 = std::max<int64_t>(0, std::min(w_next + 1, w));
        for (const int64_t y : {cy - v, cy + v}) {
          if (u0 == 0) {
            EmitRow(page, y, cx - w, cx + w, sink);
          } else {
            EmitRow(page, y, cx + u0, cx + w, sink);
            EmitRow(page, y, cx - w, cx - u0, sink);
          }
          if (v == 0) break;
        }
        w = w_next;
      }
    });
  }

  // The outline's pixels in rows v < split_v, column by column: in column u
  // the rows from H(u + 1) + 1 (at least H(u) itself) to H(u).
  template <typename Sink>
  void TraceColumns(const Page& page, int64_t cx, int64_t cy, Sink& sink) const {
    if (split_v_ == 0) return;
    ForVisibleOffsets(split_u_, max_u_, cx, page.width, [&](int64_t u_first, int64_t u_last) {
      int64_t h = HalfHeight(u_first);
      for (int64_t u = u_first; u <= u_last; ++u) {
        const int64_t h_next = HalfHeight(u + 1);
        const int64_t v0 = std::max<int64_t>(0, std::min(h_next + 1, h));
        const int64_t v1 = std::min(h, split_v_ - 1);
        if (v0 <= v1) {
          for (const int64_t x : {cx + u, cx - u}) {
            if (v0 == 0) {
              EmitColumn(page, x, cy - v1, cy + v1, sink);
            } else {
              EmitColumn(page, x, cy + v0, cy + v1, sink);
              EmitColumn(page, x, cy - v1, cy - v0, sink);
            }
            if (u == 0) break;
          }
        }
        h = h_next;
      }
    });
  }

  double a2_ = 0.25, b2_ = 0.25, a2b2_ = 0.0625, inv_a2_ = 4, inv_b2_ = 4;
  int64_t max_u_ = 0, max_v_ = 0;
  mutable int64_t split_v_ = 0, split_u_ = 0;  // set by Trace for the clipped walk
};

// Paints whole runs.
struct PaintSink {
  Page& page;
  uint8_t attr;
  int64_t pixels = 0;

  void Row(int y, int x_first, int x_last) {
    uint8_t* p = page.Row(y) + x_first;
    const int n = x_last - x_first + 1;
    // Most runs of an outline are a pixel or two long: shorter than a call.
    if (n <= 4) {
      p[0] = attr;
      p[n - 1] = attr;
      p[n >> 1] = attr;
      p[(n - 1) >> 1] = attr;
    } else {
      std::memset(p, attr, static_cast<size_t>(n));
    }
    pixels += n;
  }
  void Column(int x, int y_first, int y_last) {
    uint8_t* p = page.Row(y_first) + x;
    for (int y = y_first; y <= y_last; ++y, p += page.width) *p = attr;
    pixels += y_last - y_first + 1;
  }
};

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kQuarterTurn = std::numbers::pi / 2;

// The cosine and sine of an angle in [0, 2 pi], to within about 1e-14:
// an end ray's direction only tells the sides of pixels well away from it
// (ArcRange::Contains leaves those within 1e-9 of a ray to the angle
// itself), so this is as good as the library's and costs a fraction of it.
std::pair<double, double> CosSin(double angle) {
  // The nearest quarter turn k, and the rest r within an eighth of a turn.
  const int k = static_cast<int>(angle * (1 / kQuarterTurn) + 0.5);
  const double r = angle - k * kQuarterTurn;
  const double z = r * r;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  // Taylor series to r^13 and r^14, in pairs of terms that do not wait for
  // each other.
  const double sin_r =
      r + r * z *
              ((-1.0 / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040 + z * (1.0 / 362880)) +
               z4 * (-1.0 / 39916800 + z * (1.0 / 6227020800.0)));
  const double cos_r = (1 - z * 0.5) + z2 * (1.0 / 24 + z * (-1.0 / 720)) +
                       z4 * ((1.0 / 40320 + z * (-1.0 / 3628800)) + z2 * (1.0 / 479001600 - z * (1.0 / 87178291200.0)));
  switch (k & 3) {
    case 0: return {cos_r, sin_r};
    case 1: return {-sin_r, cos_r};
    case 2: return {-cos_r, -sin_r};
    default: return {sin_r, -cos_r};
  }
}

// The part of the turn counter-clockwise from `start` to `end`, by the angle
// of an offset with the ellipse's axes scaled to a circle.
class ArcRange {
 public:
  ArcRange(double start, double end, double rx, double ry)
      : start_(Reduce(start)), end_(Reduce(end)), scale_x_(std::max(rx, 1e-9)), scale_y_(std::max(ry, 1e-9)) {
    sweep_ = start_ <= end_ ? end_ - start_ : end_ - start_ + kTwoPi;
    std::tie(start_x_, start_y_) = CosSin(start_);
    std::tie(end_x_, end_y_) = CosSin(end_);
    narrow_ = sweep_ <= std::numbers::pi;
  }

  // How far past the start, counter-clockwise, the screen offset (dx, dy) lies.
  double Progress(int64_t dx, int64_t dy) const {
    double angle = std::atan2(static_cast<double>(-dy) * scale_x_, static_cast<double>(dx) * scale_y_);
    if (angle < 0) angle += kTwoPi;
    return angle >= start_ ? angle - start_ : angle - start_ + kTwoPi;
  }
  // The side of the arc's two end rays an offset lies on tells the answer
  // unless it lies within a hair of one of them; only then is the angle
  // itself worked out, so the pixels stay those of the angle test.
  bool Contains(int64_t dx, int64_t dy) const {
    const double x = static_cast<double>(dx) * scale_y_;
    const double y = static_cast<double>(-dy) * scale_x_;
    const double after_start = start_x_ * y - start_y_ * x;
    const double before_end = x * end_y_ - y * end_x_;
    const double hair = 1e-9 * (std::abs(x) + std::abs(y));
    if (std::abs(after_start) <= hair || std::abs(before_end) <= hair) return Progress(dx, dy) <= sweep_;
    // Bitwise, without branches: inside and outside alternate from run to run.
    const bool a = after_start > 0;
    const bool b = before_end > 0;
    return narrow_ ? (a & b) : (a | b);
  }
  // Whether a direction at `angle` (in [0, 2 pi), far from both ends) is in the arc.
  bool ContainsAngle(double angle) const {
    const double progress = angle >= start_ ? angle - start_ : angle - start_ + kTwoPi;
    return progress <= sweep_;
  }
  double start() const { return start_; }
  double end() const { return end_; }
  // The sines of the end rays' angles.
  double start_sin() const { return start_y_; }
  double end_sin() const { return end_y_; }

 private:
  static double Reduce(double angle) {
    angle = std::abs(angle);
    if (!std::isfinite(angle)) return 0;
    return angle > kTwoPi ? std::fmod(angle, kTwoPi) : angle;
  }

  double start_, end_, sweep_, scale_x_, scale_y_;
  double start_x_, start_y_, end_x_, end_y_;  // the end rays' directions
  bool narrow_;                               // sweep of half a turn or less
};

// Along the outline within one quadrant the angle only grows or only falls,
// so a quadrant that no end ray comes near lies wholly in or out of the arc,
// and in a quadrant with one ray the side changes once.
enum class QuadrantSide : uint8_t { kOut, kIn, kOneRay, kTest };

// How each quadrant (counter-clockwise from the upper right) lies to the arc:
// wholly out or in, crossed by one end ray away from its axes (first_in: the
// side at its horizontal axis), or to be tested pixel by pixel.
struct ArcQuadrants {
  std::array<QuadrantSide, 4> side{};
  std::array<bool, 4> first_in{};
  std::array<double, 4> ray_sin{};  // kOneRay: |sine| of the ray's angle

  explicit ArcQuadrants(const ArcRange& arc) {
    const int start_q = QuadrantAwayFromAxes(arc.start());
    const int end_q = QuadrantAwayFromAxes(arc.end());
    if (start_q < 0 || end_q < 0) {
      ClassifyNearAxes(arc);
      return;
    }
    for (int q = 0; q < 4; ++q) {
      const int rays = (start_q == q ? 1 : 0) + (end_q == q ? 1 : 0);
      if (rays == 0) {
        side[q] = arc.ContainsAngle((q + 0.5) * kQuarterTurn) ? QuadrantSide::kIn : QuadrantSide::kOut;
      } else if (rays == 1) {
        side[q] = QuadrantSide::kOneRay;
        first_in[q] = arc.ContainsAngle(HorizontalAxis(q));
        ray_sin[q] = std::abs(start_q == q ? arc.start_sin() : arc.end_sin());
      } else {
        side[q] = QuadrantSide::kTest;
      }
    }
  }

 private:
  static constexpr double kNear = 1e-6;  // far beyond any rounding of the angles

  // The quadrant's start, on its horizontal axis: angle 0 or pi.
  static double HorizontalAxis(int q) { return q == 0 || q == 3 ? 0.0 : std::numbers::pi; }

  // The quadrant of a ray (angle in [0, 2 pi]) more than twice kNear from
  // every axis, which ClassifyNearAxes would find in that quadrant alone and
  // far from its axes; -1 for any other ray.
  static int QuadrantAwayFromAxes(double angle) {
    const int q = std::min(3, static_cast<int>(angle * (1 / kQuarterTurn)));
    const double into = angle - q * kQuarterTurn;
    return into > 2 * kNear && into < kQuarterTurn - 2 * kNear ? q : -1;
  }

  // Each ray tried in each quadrant, a turn either way too: a ray within
  // kNear of an axis counts in the quadrants on both sides, as near it.
  void ClassifyNearAxes(const ArcRange& arc) {
    for (int q = 0; q < 4; ++q) {
      const double lo = q * kQuarterTurn;
      const double hi = (q + 1) * kQuarterTurn;
      int inside = 0;
      bool near_axis = false;
      for (const bool is_end : {false, true}) {
        const double ray = is_end ? arc.end() : arc.start();
        for (const double turn : {-kTwoPi, 0.0, kTwoPi}) {
          const double a = ray + turn;
          if (a >= lo - kNear && a <= hi + kNear) {
            near_axis = near_axis || a <= lo + kNear || a >= hi - kNear;
            ++inside;
            ray_sin[q] = std::abs(is_end ? arc.end_sin() : arc.start_sin());
            break;
          }
        }
      }
      if (inside == 0) {
        side[q] = arc.ContainsAngle((q + 0.5) * kQuarterTurn) ? QuadrantSide::kIn : QuadrantSide::kOut;
      } else if (inside == 1 && !near_axis) {
        side[q] = QuadrantSide::kOneRay;
        first_in[q] = arc.ContainsAngle(HorizontalAxis(q));
      } else {
        side[q] = QuadrantSide::kTest;
      }
    }
  }
};

// n >= 1 pixels from p. Most runs of an outline are a pixel or two long:
// two overlapping stores of the widest word that fits, as stores, not the
// tests, are what a run costs.
void PaintRun(uint8_t* p, int64_t n, uint8_t attr) {
  if (n <= 2) {
    p[0] = attr;
    p[n - 1] = attr;
  } else if (n <= 4) {
    StoreWord(p, static_cast<uint16_t>(0x0101u * attr));
    StoreWord(p + n - 2, static_cast<uint16_t>(0x0101u * attr));
  } else if (n <= 8) {
    StoreWord(p, 0x01010101u * attr);
    StoreWord(p + n - 4, 0x01010101u * attr);
  } else if (n <= 16) {
    StoreWord(p, 0x0101010101010101ULL * attr);
    StoreWord(p + n - 8, 0x0101010101010101ULL * attr);
  } else {
    std::memset(p, attr, static_cast<size_t>(n));
  }
}

// An arc whose whole ellipse lies on the page, quadrant by quadrant, walking
// only the rows that hold arc pixels. In a quadrant crossed by one ray the
// far end of each row's run (the end nearer the vertical axis) changes side
// once from row to row, at a row found near the ray's own; only that row is
// tested pixel by pixel. The upper quadrants own row 0 and the right ones
// column 0, so that every pixel is painted and counted once.
// Arcs of ellipses up to this many rows high (on the page) take the quick way.
constexpr int64_t kMaxArcRows = 1024;

// The run of quadrant row v, from W(v + 1) + 1 (at least W(v) itself, and
// at least u_min) to W(v), from the widths W(0..max_v + 1).
struct RowRun {
  int32_t u_first, u_last;
};
inline RowRun RunOf(const int32_t* widths, int64_t v, int32_t u_min) {
  return {std::max(u_min, std::min(widths[v + 1] + 1, widths[v])), widths[v]};
}

// Quadrant q's arc pixels (counter-clockwise from the upper right), the
// quadrant's sides fixed at compile time.
template <int kQuadrant>
int64_t PaintArcQuadrant(uint8_t* centre, ptrdiff_t stride, uint8_t attr, const int32_t* widths, int64_t max_v,
                         const ArcQuadrants& quadrants, const ArcRange& arc) {
  constexpr bool kRight = kQuadrant == 0 || kQuadrant == 3;
  constexpr bool kUp = kQuadrant <= 1;
  constexpr int64_t kSu = kRight ? 1 : -1;
  constexpr int64_t kSv = kUp ? -1 : 1;
  constexpr int32_t kUMin = kRight ? 0 : 1;
  constexpr int64_t kVMin = kUp ? 0 : 1;
  int64_t pixels = 0;
  // Paints the runs of rows v_first..v_last whole.
  const auto paint = [&](int64_t v_first, int64_t v_last) {
    for (int64_t v = v_first; v <= v_last; ++v) {
      const auto [u_first, u_last] = RunOf(widths, v, kUMin);
      if (u_first > u_last) continue;
      // The run is contiguous either way round: from its leftmost byte.
      const int64_t n = u_last - u_first + 1;
      PaintRun(centre + kSv * v * stride + (kRight ? u_first : -u_last), n, attr);
      pixels += n;
    }
  };
  // Paints the pixels of row v's run that test in the arc.
  const auto paint_tested = [&](int64_t v) {
    uint8_t* row = centre + kSv * v * stride;
    const auto [u_first, u_last] = RunOf(widths, v, kUMin);
    for (int64_t u = u_first; u <= u_last; ++u) {
      const bool in = arc.Contains(kSu * u, kSv * v);
      uint8_t* p = row + kSu * u;
      *p = in ? attr : *p;
      pixels += in;
    }
  };
  switch (quadrants.side[kQuadrant]) {
    case QuadrantSide::kOut:
      break;
    case QuadrantSide::kIn:
      paint(kVMin, max_v);
      break;
    case QuadrantSide::kTest:
      for (int64_t v = kVMin; v <= max_v; ++v) paint_tested(v);
      break;
    case QuadrantSide::kOneRay: {
      const bool first_in = quadrants.first_in[kQuadrant];
      // The far end of row 0 lies on the horizontal axis, on the first
      // side; that of row max_v on the vertical axis, past the ray.
      // The first row in 1..max_v whose far end is past the ray (max_v
      // when none before it is). The ray meets the outline near row
      // ry sin(angle), so the walk starts there and takes a step or two.
      const auto far_in = [&](int64_t v) { return arc.Contains(kSu * RunOf(widths, v, 0).u_first, kSv * v); };
      const double ray_rows = static_cast<double>(max_v) + 0.5;
      int64_t past = std::min<int64_t>(
          max_v, std::max<int64_t>(1, static_cast<int64_t>(quadrants.ray_sin[kQuadrant] * ray_rows + 0.5)));
      if (past < max_v && far_in(past) == first_in) {
        do {
          ++past;
        } while (past < max_v && far_in(past) == first_in);
      } else {
        while (past > 1 && far_in(past - 1) != first_in) --past;
      }
      if (first_in) {
        paint(kVMin, past - 1);
      } else {
        paint(past + 1, max_v);
      }
      if (past >= kVMin) paint_tested(past);
      break;
    }
  }
  return pixels;
}

int64_t DrawArcWhole(Page& page, const EllipseOutline& outline, const ArcRange& arc, int64_t cx, int64_t cy,
                     uint8_t attr) {
  // Rows are painted unclipped, and the widths are kept on the stack.
  VERIFY(outline.WhollyOn(page, cx, cy) && outline.max_v() < kMaxArcRows);
  const ArcQuadrants quadrants(arc);
  const int64_t max_v = outline.max_v();
  // The quadrant's widths, walked once for all four quadrants.
  std::array<int32_t, kMaxArcRows + 1> widths;
  outline.QuadrantWidths(widths.data());
  const ptrdiff_t stride = page.width;
  uint8_t* const centre = page.Row(static_cast<int>(cy)) + cx;
  // A copy of the range no pixel store can alias, so its tests need not load it again.
  const ArcRange range = arc;
  return PaintArcQuadrant<0>(centre, stride, attr, widths.data(), max_v, quadrants, range) +
         PaintArcQuadrant<1>(centre, stride, attr, widths.data(), max_v, quadrants, range) +
         PaintArcQuadrant<2>(centre, stride, attr, widths.data(), max_v, quadrants, range) +
         PaintArcQuadrant<3>(centre, stride, attr, widths.data(), max_v, quadrants, range);
}

// Paints the outline pixels that lie in the arc, from the runs of a clipped
// outline. In a quadrant with one ray a run whose two ends agree lies wholly
// on their side; only the rest is tested pixel by pixel. The range is held by
// value: pixel stores could alias a referenced one and make every test load
// it again.
class ArcSink {
 public:
  ArcSink(Page& page, uint8_t attr, int64_t cx, int64_t cy, const ArcRange& arc)
      : pixels_start_(page.pixels.data()), stride_(page.width), attr_(attr), cx_(cx), cy_(cy), arc_(arc),
        quadrants_(arc) {}

  int64_t pixels() const { return pixels_; }

  void Row(int y, int x_first, int x_last) {
    const int64_t dy = y - cy_;
    Run(x_first - cx_, x_last - cx_, dy, dy, pixels_start_ + stride_ * y + x_first, 1);
  }
  void Column(int x, int y_first, int y_last) {
    const int64_t dx = x - cx_;
    Run(dx, dx, y_first - cy_, y_last - cy_, pixels_start_ + stride_ * y_first + x, stride_);
  }

 private:
  using State = QuadrantSide;
  static constexpr State kOut = QuadrantSide::kOut;
  static constexpr State kIn = QuadrantSide::kIn;
  static constexpr State kOneRay = QuadrantSide::kOneRay;
  static constexpr State kTest = QuadrantSide::kTest;

  // The run of offsets from (dx1, dy1) to (dx2, dy2), one axis fixed, whose
  // first pixel is at p, the next `step` bytes on.
  void Run(int64_t dx1, int64_t dx2, int64_t dy1, int64_t dy2, uint8_t* p, ptrdiff_t step) {
    const int64_t n = std::max(dx2 - dx1, dy2 - dy1) + 1;
    State state = kTest;
    if ((dx1 >= 0 || dx2 <= 0) && (dy1 >= 0 || dy2 <= 0)) {
      const bool right = dx1 >= 0;
      const bool up = dy1 <= 0 && dy2 <= 0;
      const int q = up ? (right ? 0 : 1) : (right ? 3 : 2);
      state = quadrants_.side[q];
      if (state == kOneRay) {
        const bool first = arc_.Contains(dx1, dy1);
        state = n > 1 && first != arc_.Contains(dx2, dy2) ? kTest : (first ? kIn : kOut);
      }
    }
    if (state == kOut) return;
    if (state == kIn) {
      for (int64_t i = 0; i < n; ++i) p[i * step] = attr_;
      pixels_ += n;
      return;
    }
    const int64_t sx = dx2 > dx1 ? 1 : 0;
    const int64_t sy = dy2 > dy1 ? 1 : 0;
    int64_t count = 0;
    for (int64_t i = 0; i < n; ++i) {
      const bool in = arc_.Contains(dx1 + i * sx, dy1 + i * sy);
      uint8_t* q = p + i * step;
      *q = in ? attr_ : *q;
      count += in;
    }
    pixels_ += count;
  }

  uint8_t* pixels_start_;
  ptrdiff_t stride_;
  uint8_t attr_;
  int64_t cx_, cy_;
  ArcRange arc_;
  ArcQuadrants quadrants_;
  int64_t pixels_ = 0;
};

// The offset of the arc's pixel at the end that lies at `angle`: the first
// (at_end false) or last outline pixel inside the arc, found among the
// pixels around the ellipse's point at that angle. Falls back to that point
// when none of them is in the arc.
std::pair<int64_t, int64_t> ArcEndOffset(const EllipseOutline& outline, const ArcRange& arc, double rx, double ry,
                                         bool at_end) {
  rx = SaneRadius(rx);
  ry = SaneRadius(ry);
  const double angle = at_end ? arc.end() : arc.start();
  const int64_t near_u = std::llrint(rx * std::cos(angle));
  const int64_t near_v = std::llrint(-ry * std::sin(angle));
  std::pair<int64_t, int64_t> best{near_u, near_v};
  double best_progress = 0;
  bool found = false;
  for (int64_t v = near_v - 2; v <= near_v + 2; ++v) {
    for (int64_t u = near_u - 2; u <= near_u + 2; ++u) {
      if (!outline.OnOutline(std::abs(u), std::abs(v)) || !arc.Contains(u, v)) continue;
      const double progress = arc.Progress(u, v);
      if (!found || (at_end ? progress > best_progress : progress < best_progress)) {
        best = {u, v};
        best_progress = progress;
        found = true;
      }
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// Flood fill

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
// of a busy page, as two overlapping words instead of a call.
void FillBytes(uint8_t* p, int n, uint8_t value) {
  if (n > 16) {
    std::memset(p, value, static_cast<size_t>(n));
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
int FindByte(const uint8_t* row, int from, int end, uint8_t value) {
  if (from >= end) return end;
  if constexpr (std::endian::native == std::endian::little) {
    // The next eight bytes first: walls are often that close.
    if (end - from >= 8) {
      uint64_t word;
      std::memcpy(&word, row + from, sizeof word);
      const uint64_t x = word ^ (0x0101010101010101ULL * value);
      // Bit 7 of each byte that is zero in x, exactly.
      const uint64_t zero = ~(((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | x) & 0x8080808080808080ULL;
      if (zero != 0) return from + std::countr_zero(zero) / 8;
      from += 8;
      if (from >= end) return end;
    }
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
  // Paints row y from `first` (the left end of the span, found open) through
  // the open pixel x_open to the next wall; returns the last pixel painted.
  int PaintSpan(int y, int first, int x_open) {
    uint8_t* row = page.Row(y);
    const int last = FindByte(row, x_open + 1, page.width, border) - 1;
    FillBytes(row + first, last - first + 1, border);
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
  int PaintSpan(int y, int first, int x_open) {
    const int last = Next<false>(y, x_open + 1, page.width - 1) - 1;
    FillBytes(page.Row(y) + first, last - first + 1, fill);
    Unmark(y, first, last);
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
  const auto painted_box = [&](int x1, int x2, int row1, int row2) {
    scratch.left = std::min(scratch.left, x1);
    scratch.right = std::max(scratch.right, x2);
    scratch.top = std::min(scratch.top, std::min(row1, row2));
    scratch.bottom = std::max(scratch.bottom, std::max(row1, row2));
  };
  const auto push = [&](int x1, int x2, int row, int dy) {
    if (row + dy >= 0 && row + dy < page.height) work.push_back({x1, x2, row, dy});
  };
  const int seed_first = walls.LastWallBefore(y, x) + 1;
  const int seed_last = walls.PaintSpan(y, seed_first, x);
  int64_t painted = seed_last - seed_first + 1;
  scratch.left = seed_first;
  scratch.right = seed_last;
  scratch.top = scratch.bottom = y;
  push(seed_first, seed_last, y, 1);
  push(seed_first, seed_last, y, -1);

  while (!work.empty()) {
    const FillScratch::Span span = work.back();
    work.pop_back();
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
    {
      int64_t hull_painted = 0;
      if (span.x2 - span.x1 >= kHullSpan &&
          walls.PaintHull(row, x_open, first, span.x2, row + span.dy, hull_last, hull_painted)) {
        painted += hull_painted;
        painted_box(first, hull_last, row, row);
        push(first, hull_last, row, span.dy);
        if (first < span.x1) push(first, span.x1 - 1, row, -span.dy);
        if (hull_last > span.x2) push(span.x2 + 1, hull_last, row, -span.dy);
        continue;
      }
    }
    while (x_open <= span.x2) {
      const int last = walls.PaintSpan(row, first, x_open);
      painted += last - first + 1;
      painted_box(first, last, row, row);
      push(first, last, row, span.dy);
      if (pieces++ == 0) hull_first = first;
      hull_last = last;
      x_open = walls.NextOpen(row, last + 2, span.x2);
      first = x_open;
    }
    if (pieces == 0) continue;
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
  }
  return painted;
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

int64_t DrawEllipsePixels(Page& page, int64_t cx, int64_t cy, double rx, double ry, uint8_t attr) {
  VerifyPage(page);
  const EllipseOutline outline(rx, ry);
  if (outline.WhollyOn(page, cx, cy)) {
    return outline.PaintWhole(page.Row(static_cast<int>(cy)) + cx, page.width, attr);
  }
  PaintSink sink{page, attr};
  outline.Trace(page, cx, cy, sink);
  return sink.pixels;
}

int64_t DrawEllipseArcPixels(Page& page, int64_t cx, int64_t cy, double rx, double ry, uint8_t attr, double start,
                             double end) {
  VerifyPage(page);
  const EllipseOutline outline(rx, ry);
  const ArcRange arc(start, end, SaneRadius(rx), SaneRadius(ry));
  int64_t pixels = 0;
  if (page.width > 0 && page.height > 0 && outline.WhollyOn(page, cx, cy) && outline.max_v() < kMaxArcRows) {
    pixels = DrawArcWhole(page, outline, arc, cx, cy, attr);
  } else {
    ArcSink sink(page, attr, cx, cy, arc);
    outline.Trace(page, cx, cy, sink);
    pixels = sink.pixels();
  }
  // Radius lines run to the arc's own end pixels, so that arc and lines close.
  // Offsets beyond the page's reach are dropped with the ellipse itself.
  const auto radius_line = [&](bool at_end) {
    const int64_t reach = static_cast<int64_t>(kMaxRadius) * 4;
    if (cx < -reach || cx > reach || cy < -reach || cy > reach) return;
    const auto [du, dv] = ArcEndOffset(outline, arc, rx, ry, at_end);
    pixels += DrawLinePixels(page, cx, cy, cx + du, cy + dv, attr);
  };
  if (start < 0) radius_line(false);
  if (end < 0) radius_line(true);
  return pixels;
}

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

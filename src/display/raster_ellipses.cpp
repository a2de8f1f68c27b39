// Ellipse outlines and their arcs on a page of attribute bytes. An outline
// is clipped to the page before it is walked, so that its cost follows its
// visible part.
#include "display/raster_ellipses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <tuple>
#include <utility>

#include "display/raster_common.h"
#include "display/raster_lines.h"
#include "display/verify.h"

namespace glimpt {
namespace {

using raster::StoreWord;
using raster::VerifyPage;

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
    if (WholeTurnsApart(start, end)) {
      // Reduced one by one, the two angles could come out a hair either
      // way of each other, giving a whole turn or none by their last bits.
      end_ = start_;
      sweep_ = kTwoPi;
    }
    std::tie(start_x_, start_y_) = CosSin(start_);
    std::tie(end_x_, end_y_) = CosSin(end_);
    narrow_ = sweep_ <= std::numbers::pi;
  }

  // How far past the start, counter-clockwise, the screen offset (dx, dy) lies.
  double Progress(int64_t dx, int64_t dy) const {
    const double angle = Angle(dx, dy);
    return angle >= start_ ? angle - start_ : angle - start_ + kTwoPi;
  }
  // How far before the end, clockwise, the offset lies, in [0, 2 pi): 0 on
  // the end's own ray, also where that is the start's too.
  double Regress(int64_t dx, int64_t dy) const {
    double regress = end_ - Angle(dx, dy);
    if (regress < 0) regress += kTwoPi;
    return regress >= kTwoPi ? regress - kTwoPi : regress;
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

  // True when |end| lies one or more whole turns past |start|, to within the
  // rounding of the two angles: the arc is then the whole outline.
  static bool WholeTurnsApart(double start, double end) {
    const double a = std::abs(start);
    const double b = std::abs(end);
    if (!std::isfinite(b) || !(b > a)) return false;
    const double turns = std::round((b - a) / kTwoPi);
    const double slack = 8 * std::numeric_limits<double>::epsilon() * std::max(b, kTwoPi);
    return turns >= 1 && std::abs((b - a) - turns * kTwoPi) <= slack;
  }

  // The angle of the offset, with the ellipse scaled to a circle, in [0, 2 pi].
  double Angle(int64_t dx, int64_t dy) const {
    double angle = std::atan2(static_cast<double>(-dy) * scale_x_, static_cast<double>(dx) * scale_y_);
    if (angle < 0) angle += kTwoPi;
    return angle;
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
// pixels around the ellipse's point at that angle. The last is the one
// nearest the end ray measured back from it, so that a pixel on that ray is
// the last even where the arc is a whole turn and the ray is also the
// start's. Falls back to that point when none of them is in the arc.
std::pair<int64_t, int64_t> ArcEndOffset(const EllipseOutline& outline, const ArcRange& arc, double rx, double ry,
                                         bool at_end) {
  rx = SaneRadius(rx);
  ry = SaneRadius(ry);
  const double angle = at_end ? arc.end() : arc.start();
  const int64_t near_u = std::llrint(rx * std::cos(angle));
  const int64_t near_v = std::llrint(-ry * std::sin(angle));
  std::pair<int64_t, int64_t> best{near_u, near_v};
  double best_distance = 0;
  bool found = false;
  for (int64_t v = near_v - 2; v <= near_v + 2; ++v) {
    for (int64_t u = near_u - 2; u <= near_u + 2; ++u) {
      if (!outline.OnOutline(std::abs(u), std::abs(v)) || !arc.Contains(u, v)) continue;
      const double distance = at_end ? arc.Regress(u, v) : arc.Progress(u, v);
      if (!found || distance < best_distance) {
        best = {u, v};
        best_distance = distance;
        found = true;
      }
    }
  }
  return best;
}

}  // namespace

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

}  // namespace glimpt

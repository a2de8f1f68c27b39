#include "display/pixel_rect.h"

#include <algorithm>
#include <cstddef>

namespace glimpt {

PixelRect UnionOf(PixelRect a, PixelRect b) {
  // An empty rectangle's position must not stretch the box.
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect ClipTo(PixelRect r, int width, int height) {
  if (r.empty()) return {};
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
  // No overlap: x 10, w 5 in width 8 gives x0 10, x1 8.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

int64_t AreaOf(PixelRect r) { return r.empty() ? 0 : int64_t{r.w} * r.h; }

}  // namespace

void JoinWhereCheaper(std::vector<PixelRect>& rects, int64_t per_call_pixels) {
  // Near parts come near each other in order (the changes come row by row):
  // each part is tried against the few boxes made last, which keeps the
  // work in proportion to the parts, however many there are.
  constexpr size_t kRecent = 16;
  std::vector<PixelRect> joined;
  joined.reserve(rects.size());
  for (PixelRect r : rects) {
    if (r.empty()) continue;
    // A join makes a bigger box, which may now be worth joining with another.
    for (size_t i = joined.size(); i > 0 && joined.size() - i < kRecent;) {
      --i;
      const PixelRect box = UnionOf(joined[i], r);
      if (AreaOf(box) - AreaOf(joined[i]) - AreaOf(r) < per_call_pixels) {
        r = box;
        joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(i));
        i = joined.size();
      }
    }
    joined.push_back(r);
  }
  rects.swap(joined);
}

}  // namespace glimpt

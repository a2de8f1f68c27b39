/*
 * Derives the costs of a faster or slower machine by dividing the listed times by a speed factor
 * in a copy.
 */
#include "display/costs.h"

#include <algorithm>
#include <cmath>

namespace glimpt {

CostTable CostTable::ScaledBy(double speed) const {
  CostTable t = *this;
  // Costs stay at least 1 ns so that time always advances.
  auto scale = [speed](int64_t& c) { c = std::max<int64_t>(1, std::llround(static_cast<double>(c) / speed)); };
  // A cost left out of this list keeps its unscaled value. At speed 2, 101 becomes 51.
  for (int64_t* c : {&t.pause_iteration, &t.poll_key, &t.locate, &t.set_color, &t.random, &t.randomize,
                     &t.clock_read, &t.plot_point, &t.line, &t.line_pixel_256, &t.line_pixel_16, &t.circle,
                     &t.circle_pixel, &t.fill, &t.fill_pixel, &t.clear_pixel, &t.clear_text, &t.page_select,
                     &t.palette_entry, &t.character, &t.turtle, &t.turtle_pixel}) {
    scale(*c);
  }
  return t;
}

}  // namespace glimpt

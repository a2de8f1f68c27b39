#include "effects/effects.h"

namespace glimpt {

// Not built yet: returns at once.
void SixteenColorPrism(Machine&, const int16_t&, const int16_t&, const int16_t&) {}

}  // namespace glimpt

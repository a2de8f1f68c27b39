#include "effects/effects.h"

namespace glimpt {

// Not built yet: returns at once.
void CrazyCircles(Machine&, const int16_t&) {}

}  // namespace glimpt

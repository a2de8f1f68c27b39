#include "effects/effects.h"

namespace glimpt {

// Not built yet: returns at once.
void FloatingPyramid(Machine&) {}

}  // namespace glimpt

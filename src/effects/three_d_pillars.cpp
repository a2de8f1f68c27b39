#include "effects/effects.h"

namespace glimpt {

// Not built yet: returns at once.
void ThreeDPillars(Machine&, PaletteTable&) {}

}  // namespace glimpt

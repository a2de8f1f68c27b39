#include "effects/effects.h"

namespace glimpt {

// Not built yet: returns at once.
void NightMoon(Machine&, const int16_t&) {}

}  // namespace glimpt

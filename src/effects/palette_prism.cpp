#include "effects/effects.h"

namespace glimpt {

// Not built yet: returns at once.
void PalettePrism(Machine&, PaletteTable&, const int16_t&, const int16_t&) {}

}  // namespace glimpt

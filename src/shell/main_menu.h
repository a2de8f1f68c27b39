// The main menu: a double-lined box with a shadow listing the function keys.
#pragma once

#include "machine/machine.h"

namespace glimpt {

// Clears the screen and draws the menu in cyan; leaves the cursor at the
// start of row 24.
void DrawMainMenu(Machine& m);

}  // namespace glimpt

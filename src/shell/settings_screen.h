// The settings screen that F11 opens.
#pragma once

#include <cstdint>
#include <filesystem>

#include "machine/machine.h"

namespace glimpt {

// Shows the three settings, edits them on A, B and C (either case) and on
// Enter writes them to the settings file and returns. The values are the
// shell's own and change in place.
void SettingsScreen(Machine& m, int16_t& delay, int16_t& color_interval, int16_t& color_speed,
                    const std::filesystem::path& settings_file);

}  // namespace glimpt

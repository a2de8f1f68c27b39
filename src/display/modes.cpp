/*
 * Keeps the fixed properties of the display modes in one constant table and answers lookups by
 * mode from it.
 */
#include "display/modes.h"

#include <array>

namespace glimpt {

namespace {
// Rows follow the order of DisplayMode's enumerators, because InfoOf uses the enum value as the
// index.
constexpr std::array<ModeInfo, 6> kModes = {{
    {DisplayMode::Text80x25, "Text80x25", 0, 0, 16, 80, 25, 9, 16, 0.0, 1, false},
    {DisplayMode::Ega320x200x16, "Ega320x200x16", 320, 200, 16, 40, 25, 8, 8, 213.0 / 256.0, 1, false},
    {DisplayMode::Ega640x200x16, "Ega640x200x16", 640, 200, 16, 80, 25, 8, 8, 107.0 / 256.0, 1, false},
    {DisplayMode::Ega640x350x16, "Ega640x350x16", 640, 350, 16, 80, 25, 8, 14, 187.0 / 256.0, 2, false},
    {DisplayMode::Vga640x480x16, "Vga640x480x16", 640, 480, 16, 80, 30, 8, 16, 1.0, 1, true},
    {DisplayMode::Vga320x200x256, "Vga320x200x256", 320, 200, 256, 40, 25, 8, 8, 213.0 / 256.0, 1, true},
}};
}  // namespace

// The reference stays valid for the whole run.
const ModeInfo& InfoOf(DisplayMode mode) { return kModes[static_cast<size_t>(mode)]; }

std::string_view ModeName(DisplayMode mode) { return InfoOf(mode).name; }

}  // namespace glimpt

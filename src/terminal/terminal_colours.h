// The colours a terminal can be asked for: 24-bit, the 256-colour palette
// or the 16 basic colours, and the nearest of them to an RGB colour.
#pragma once

#include <cstdint>
#include <string_view>

namespace glimpt {

enum class ColourDepth { Direct, Indexed256, Basic16 };

// The depth a terminal offers: 24-bit where COLORTERM says truecolor or
// 24bit, the 256-colour palette where TERM's name or terminfo's colour
// count (0 when unknown) says so, else the 16 basic colours.
ColourDepth ColourDepthOf(std::string_view colorterm, std::string_view term, int terminfo_colours);

// The nearest entry of the 256-colour palette's colour cube and grey ramp
// (16 to 255; the first 16 differ from terminal to terminal).
int Nearest256(uint32_t rgb);
// The nearest of the 16 basic colours (0 to 15, in the terminal's order:
// black, red, green, yellow, blue, magenta, cyan, white, then the bright
// ones), taken as the PC's own colours, which terminals mostly follow.
int Nearest16(uint32_t rgb);

}  // namespace glimpt

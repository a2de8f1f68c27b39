// Screenshots as PNG files, for shot: in a key script and Print Screen.
#pragma once

#include <filesystem>

#include "display/display.h"

namespace glimpt {

// Graphics modes: an indexed PNG whose pixel values are the attributes of
// the shown page and whose palette (16 or 256 entries) is the colours as
// shown. Text mode: an RGB PNG of the rendered 720 x 400 cells. Throws
// HostError when the file cannot be written.
void WritePngScreenshot(const Display& display, const std::filesystem::path& file);

}  // namespace glimpt

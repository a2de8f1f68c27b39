// The text screen as UTF-8 lines, for text: in a key script.
#pragma once

#include <filesystem>
#include <string>

#include "display/display.h"

namespace glimpt {

// text_rows lines, each exactly text_columns characters (code page 437 shown
// as Unicode, blanks kept), each ended by "\n".
std::string TextScreenText(const Display& display);
// Writes TextScreenText to file; throws HostError when it cannot.
void WriteTextDump(const Display& display, const std::filesystem::path& file);

}  // namespace glimpt

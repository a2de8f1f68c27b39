// The settings file: one line of three decimal numbers, "Delay,ColorInterval,ColorSpeed" CR LF.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "effects/records.h"

namespace glimpt {

inline constexpr const char* kSettingsFileName = "SAVEDELA.Y";
// The report for a settings file saved as UTF-16 by an editor.
inline constexpr const char* kUtf16SettingsFile = "File is UTF-16 text, not ASCII";

// Reads the three numbers of a settings file's text into settings (blanks,
// empty lines, commas and line ends separate them; an item is read as a
// typed reply is, and one that is not a number reads 0; a UTF-8 byte-order
// mark is skipped). Throws "Input past end of file", "Overflow" or
// kUtf16SettingsFile, and then leaves settings as they were.
void ParseSettingsText(std::string_view text, Settings& settings);
// The file's line for three values.
std::string SettingsLine(int16_t delay, int16_t color_interval, int16_t color_speed);

// Fills settings from the file; a missing file stops the program with "File not found".
void LoadSettings(Machine& m, Settings& settings, const std::filesystem::path& file = kSettingsFileName);
// Writes the file. The new contents go to a temporary file that replaces the
// old one only when complete, so a failure never leaves a damaged file.
void SaveSettings(Machine& m, int16_t delay, int16_t color_interval, int16_t color_speed,
                  const std::filesystem::path& file = kSettingsFileName);

}  // namespace glimpt

// The settings file reader on any file contents: it gives three values or
// refuses with "Input past end of file", "Overflow" or the UTF-16 report, and the line written
// for the values it gave reads back as the same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "display/failure.h"
#include "shell/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  glimpt::Settings settings;
  try {
    glimpt::ParseSettingsText(text, settings);
  } catch (const glimpt::Failure& f) {
    if (std::strcmp(f.what(), glimpt::kInputPastEndOfFile) != 0 && std::strcmp(f.what(), glimpt::kOverflow) != 0 &&
        std::strcmp(f.what(), glimpt::kUtf16SettingsFile) != 0) {
      std::abort();
    }
    return 0;
  }
  const std::string line = glimpt::SettingsLine(settings.Delay, settings.ColorInterval, settings.ColorSpeed);
  if (line.size() < 7 || !line.ends_with("\r\n")) std::abort();
  glimpt::Settings again;
  glimpt::ParseSettingsText(line, again);
  if (again.Delay != settings.Delay || again.ColorInterval != settings.ColorInterval ||
      again.ColorSpeed != settings.ColorSpeed) {
    std::abort();
  }
  return 0;
}

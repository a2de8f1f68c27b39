#include "runner/screenshot_name.h"

#include <cstdio>
#include <system_error>

namespace glimpt {

std::filesystem::path NextScreenshotName(const std::filesystem::path& dir, int& counter) {
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "glimpt10-%04d.png", ++counter);
    const std::filesystem::path path = dir / name;
    std::error_code ec;
    // The link itself, not what it leads to.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return path;
  }
}

}  // namespace glimpt

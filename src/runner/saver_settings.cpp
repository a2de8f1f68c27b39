/*
 * Reads settings through another store, with a shipped text as the fallback, and refuses to
 * replace any.
 */
#include "runner/saver_settings.h"

#include <cerrno>
#include <cstring>

#include "display/failure.h"

namespace glimpt {

std::string SaverSettingsStore::Read(const std::filesystem::path& file) {
  try {
    return files_.Read(file);
  } catch (const Failure& f) {
    // Other failures pass on instead of counting as a missing file.
    if (std::strcmp(f.what(), kFileNotFound) != 0) throw;
  }
  return shipped_;
}

void SaverSettingsStore::Replace(const std::filesystem::path&, std::string_view) {
  throw Failure(std::strerror(EROFS), "SHELL");
}

}  // namespace glimpt

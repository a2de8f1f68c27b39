#include "runner/saver_settings.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "display/failure.h"

// The installed settings' folder relative to the program's (set by the build).
#ifndef GLIMPT_SETTINGS_FROM_BINDIR
#define GLIMPT_SETTINGS_FROM_BINDIR "../share/glimpt10"
#endif

namespace glimpt {

namespace {

bool IsFileNotFound(const Failure& f) { return std::strcmp(f.what(), kFileNotFound) == 0; }

}  // namespace

std::string SaverSettingsStore::Read(const std::filesystem::path& file) {
  try {
    return files_.Read(file);
  } catch (const Failure& f) {
    if (!IsFileNotFound(f)) throw;
  }
  for (const std::filesystem::path& fallback : fallbacks_) {
    try {
      return files_.Read(fallback);
    } catch (const Failure& f) {
      if (!IsFileNotFound(f)) throw;
    }
  }
  return shipped_;
}

void SaverSettingsStore::Replace(const std::filesystem::path&, std::string_view) {
  throw Failure(std::strerror(EROFS), "SHELL");
}

std::vector<std::filesystem::path> SaverSettingsFallbacks(const char* xdg_config_home, const char* home,
                                                          const std::filesystem::path& installed_dir,
                                                          const std::filesystem::path& file_name) {
  std::vector<std::filesystem::path> fallbacks;
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  std::filesystem::path config;
  if (xdg_config_home && xdg_config_home[0] == '/') {
    config = xdg_config_home;
  } else if (home && home[0] == '/') {
    config = std::filesystem::path(home) / ".config";
  }
  if (!config.empty()) fallbacks.push_back(config / "glimpt10" / file_name);
  if (!installed_dir.empty()) fallbacks.push_back(installed_dir / file_name);
  return fallbacks;
}

std::filesystem::path InstalledSettingsDir() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return {};
  return (program.parent_path() / GLIMPT_SETTINGS_FROM_BINDIR).lexically_normal();
}

}  // namespace glimpt

// Saver mode's settings file. A screen saver starts the program wherever it
// likes, most often with no SAVEDELA.Y at hand, and a screen saver must
// start all the same: without the file asked for, saver mode reads the
// user's (the one the settings screen saves through the desktop's menu
// entry), else the installed one, else takes the shipped values. It never
// writes: nobody can reach the settings screen in a screen saver.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/file_store.h"

namespace glimpt {

class SaverSettingsStore final : public FileStore {
 public:
  // shipped: the text of the shipped values (the shell's 1000,20,5 line).
  SaverSettingsStore(FileStore& files, std::vector<std::filesystem::path> fallbacks, std::string shipped)
      : files_(files), fallbacks_(std::move(fallbacks)), shipped_(std::move(shipped)) {}

  // The file's text; when there is no such file, the first fallback's that
  // exists; when none does, the shipped values. Other errors
  // (a file that exists but cannot be read) are reported as they are.
  std::string Read(const std::filesystem::path& file) override;
  // Refuses: saver mode never writes the settings file.
  void Replace(const std::filesystem::path& file, std::string_view text) override;

 private:
  FileStore& files_;
  std::vector<std::filesystem::path> fallbacks_;
  std::string shipped_;
};

// Where saver mode looks when the file asked for is missing, in order: the
// user's file ($XDG_CONFIG_HOME, or else $HOME/.config, then
// glimpt10/file_name; either variable may be null), then the one in
// installed_dir (empty: none).
std::vector<std::filesystem::path> SaverSettingsFallbacks(const char* xdg_config_home, const char* home,
                                                          const std::filesystem::path& installed_dir,
                                                          const std::filesystem::path& file_name);

// The folder of the installed settings, found from where the running
// program lies (so it is right for any prefix); empty when unknown.
std::filesystem::path InstalledSettingsDir();

}  // namespace glimpt

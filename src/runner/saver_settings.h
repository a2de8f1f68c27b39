// Saver mode's settings file. A screen saver must start wherever it is
// started: the file is found by the usual rule (app/settings_place.h), and
// where none is found saver mode takes the shipped values. It never writes:
// nobody can reach the settings screen in a screen saver.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "machine/file_store.h"

namespace glimpt {

class SaverSettingsStore final : public FileStore {
 public:
  // shipped: the text of the shipped values (the shell's 1000,20,5 line).
  SaverSettingsStore(FileStore& files, std::string shipped) : files_(files), shipped_(std::move(shipped)) {}

  // The file's text; when there is no such file, the shipped values. Other
  // errors (a file that exists but cannot be read) are reported as they are.
  std::string Read(const std::filesystem::path& file) override;
  // Refuses: saver mode never writes the settings file.
  void Replace(const std::filesystem::path& file, std::string_view text) override;

 private:
  FileStore& files_;
  std::string shipped_;
};

}  // namespace glimpt

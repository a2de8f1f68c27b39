// The settings folders on Windows (see app/settings_place.h): the per-user
// folder is %APPDATA%\Glimpt10, the shipped copy the SAVEDELA.Y beside the
// program (the zip carries one).
#pragma once

#include "app/settings_place.h"

namespace glimpt {

class WinSettingsFolders final : public SettingsFolders {
 public:
  bool Holds(const std::filesystem::path& file) override;
  void MakeOnce(const std::filesystem::path& file, std::string_view text) override;
};

// %APPDATA%\Glimpt10; empty when Windows does not know the folder.
std::filesystem::path WinUserSettingsFolder();

// SAVEDELA.Y in the program's own folder; empty when that is not known.
std::filesystem::path WinShippedSettingsFile();

}  // namespace glimpt

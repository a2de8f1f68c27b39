// The settings folders on a POSIX file system (see app/settings_place.h).
#pragma once

#include "app/settings_place.h"

namespace glimpt {

class PosixSettingsFolders final : public SettingsFolders {
 public:
  bool Holds(const std::filesystem::path& file) override;
  void MakeOnce(const std::filesystem::path& file, std::string_view text) override;
};

// The shipped settings of an installed program (DATADIR/glimpt10/SAVEDELA.Y,
// found from where the running program lies); empty when unknown.
std::filesystem::path ShippedSettingsFile();

}  // namespace glimpt

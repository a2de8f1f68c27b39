// Where the settings file lives. With --settings-dir DIR, in DIR only.
// Otherwise the current directory's SAVEDELA.Y if there is one; else the
// per-user folder's ($XDG_CONFIG_HOME/glimpt10, ~/.config/glimpt10, or
// %APPDATA%\Glimpt10) if it holds one; else, for an installed program, a
// copy of its shipped file put into the per-user folder; else none, and the
// program stops with its "File not found" failure as it always did. Saving
// writes where the file was read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "machine/file_store.h"
#include "shell/program.h"

namespace glimpt {

// What the rule needs of the platform's file system.
class SettingsFolders {
 public:
  virtual ~SettingsFolders() = default;
  // True when an entry of that name exists, of whatever kind: a settings
  // file that is there but unreadable is still the one meant.
  virtual bool Holds(const std::filesystem::path& file) = 0;
  // Makes file, and its folder, with text, unless something already stands
  // there, which is never replaced (several savers starting at once may
  // race to make it). Throws HostError when it cannot.
  virtual void MakeOnce(const std::filesystem::path& file, std::string_view text) = 0;
};

struct SettingsSearch {
  std::optional<std::filesystem::path> settings_dir;  // --settings-dir as given, even empty
  std::filesystem::path user_dir;      // the per-user folder; empty when unknown
  std::filesystem::path shipped_file;  // the installed program's copy; empty when none
};

struct SettingsPlace {
  enum class Found { GivenFolder, CurrentDirectory, UserFolder, CopiedFromShipped, Nowhere };
  Found found = Found::Nowhere;
  // Where the program reads and saves; for Nowhere, the current directory's
  // name, where the program's own failure report will point.
  std::filesystem::path file;
};

// Applies the rule; CopiedFromShipped has made the per-user copy. Reads the
// shipped file through files; throws HostError when the copy cannot be made.
SettingsPlace FindSettingsFile(const SettingsSearch& search, SettingsFolders& folders, FileStore& files);

// The per-user folder on a POSIX system: $XDG_CONFIG_HOME/glimpt10 when that
// is absolute, else $HOME/.config/glimpt10; empty when neither is known.
std::filesystem::path UserSettingsFolder(const char* xdg_config_home, const char* home);

// The line for standard error when the copy was made.
std::string CopiedSettingsNote(const SettingsPlace& place, const SettingsSearch& search);

// What the failure report adds when no settings file was found: how to go on.
std::string NoSettingsHint(const SettingsSearch& search);

// Finds the file for options (its settings_file, and the hint for a file
// found nowhere) and says on standard error when the copy was made.
void PlaceSettingsFile(ProgramOptions& options, const SettingsSearch& search, SettingsFolders& folders,
                       FileStore& files);

}  // namespace glimpt

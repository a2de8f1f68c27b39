/*
 * Decides which settings file a run uses and words the messages about that choice. The places are
 * tried in a fixed order and the first that fits wins; only the last resort, copying the shipped
 * file, writes to disk. PlaceSettingsFile runs the search, stores the path in the program's
 * options and adds a hint or a note according to how the search ended.
 */
#include "app/settings_place.h"

#include <cstdio>
#include <system_error>

#include "shell/settings_file.h"

namespace glimpt {

SettingsPlace FindSettingsFile(const SettingsSearch& search, SettingsFolders& folders, FileStore& files) {
  using Found = SettingsPlace::Found;
  // Returned without asking whether the file exists: a folder the user named is final, so no other
  // place is tried and no hint is made.
  if (search.settings_dir) return {Found::GivenFolder, *search.settings_dir / kSettingsFileName};
  const std::filesystem::path here = kSettingsFileName;
  if (folders.Holds(here)) return {Found::CurrentDirectory, here};
  // Must come before the join below: an empty folder would give the bare name again, and the
  // shipped copy would land in the current directory.
  if (search.user_dir.empty()) return {Found::Nowhere, here};
  const std::filesystem::path user_file = search.user_dir / kSettingsFileName;
  if (folders.Holds(user_file)) return {Found::UserFolder, user_file};
  if (search.shipped_file.empty() || !folders.Holds(search.shipped_file)) return {Found::Nowhere, here};
  // The shipped text is read before anything is made, so a read that throws leaves no new file
  // behind.
  folders.MakeOnce(user_file, files.Read(search.shipped_file));
  return {Found::CopiedFromShipped, user_file};
}

std::filesystem::path UserSettingsFolder(const char* xdg_config_home, const char* home) {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  if (xdg_config_home && xdg_config_home[0] == '/') return std::filesystem::path(xdg_config_home) / "glimpt10";
  if (home && home[0] == '/') return std::filesystem::path(home) / ".config" / "glimpt10";
  // The empty path tells FindSettingsFile that there is no per-user folder to look in or copy to.
  return {};
}

std::string CopiedSettingsNote(const SettingsPlace& place, const SettingsSearch& search) {
  return "made " + place.file.string() + " from the shipped settings (" + search.shipped_file.string() + ")";
}

std::string NoSettingsHint(const SettingsSearch& search) {
  // With an error code, current_path reports failure instead of throwing, and the hint can still
  // say "this directory".
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  std::string hint = std::string("no ") + kSettingsFileName + " in " + (ec ? std::string("this directory") : here.string());
  if (!search.user_dir.empty()) hint += " or in " + search.user_dir.string();
  hint += ": copy ";
  hint += search.shipped_file.empty() ? std::string("a ") + kSettingsFileName + " (one line such as 1000,20,5)"
                                      : search.shipped_file.string();
  hint += " there, or give --settings-dir DIR";
  return hint;
}

void PlaceSettingsFile(ProgramOptions& options, const SettingsSearch& search, SettingsFolders& folders,
                       FileStore& files) {
  const SettingsPlace place = FindSettingsFile(search, folders, files);
  options.settings_file = place.file;
  if (place.found == SettingsPlace::Found::Nowhere) {
    // The search may have ended before it looked at the shipped file (no per-user folder), so it
    // is checked here. A missing one is cleared in this copy, and the hint then describes the file
    // instead of naming one that cannot be copied.
    SettingsSearch said = search;
    if (!said.shipped_file.empty() && !folders.Holds(said.shipped_file)) said.shipped_file.clear();
    options.missing_settings_hint = NoSettingsHint(said);
  }
  if (place.found == SettingsPlace::Found::CopiedFromShipped) {
    std::fprintf(stderr, "glimpt10: %s\n", CopiedSettingsNote(place, search).c_str());
  }
}

}  // namespace glimpt

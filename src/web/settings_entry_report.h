// The page's settings file is an entry in the browser's storage. One that
// the program cannot read (another program's junk, a value out of range, a
// half-done edit in the browser's tools) stops every load of the page with
// the program's own failure report, and a reload cannot help: the page then
// names the entry and offers a "Reset the settings" button that puts the
// shipped settings back. Nothing else writes an entry that is there; only
// the settings screen's save changes it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "machine/file_store.h"
#include "web/local_storage_store.h"

namespace glimpt {

// Why the program cannot read its settings from file in store, in its own
// words ("Overflow", "Input past end of file", ...); nothing when it can.
std::optional<std::string> SettingsReadProblem(FileStore& store, const std::filesystem::path& file);

// When the browser keeps the page's files and file's entry cannot be read:
// says so on standard error and on the page, where the "Reset the settings"
// button writes shipped into the entry and loads the page again. True when
// it reported.
bool ReportUnreadableSettingsEntry(LocalStorageFileStore& store, const std::filesystem::path& file,
                                   std::string_view shipped);

}  // namespace glimpt

/*
 * Tests the settings entry by parsing it as the program would, and turns a failure into a line on
 * standard error and an offer on the page. The parse is the only test, so whatever
 * ParseSettingsText accepts counts as readable.
 */
#include "web/settings_entry_report.h"

#include <emscripten.h>

#include <cstdio>

#include "display/failure.h"
#include "shell/settings_file.h"

namespace glimpt {

namespace {

EM_JS(void, glimpt_js_offer_settings_reset, (const char* entry, const char* problem, const char* shipped), {
  Module.glimpt.offerSettingsReset(UTF8ToString(entry), UTF8ToString(problem), UTF8ToString(shipped));
});

}  // namespace

std::optional<std::string> SettingsReadProblem(FileStore& store, const std::filesystem::path& file) {
  try {
    // Filled only to provoke the Failure; the values are dropped.
    Settings settings;
    ParseSettingsText(store.Read(file), settings);
    return std::nullopt;
  } catch (const Failure& f) {
    return std::string(f.what());
  }
}

bool ReportUnreadableSettingsEntry(LocalStorageFileStore& store, const std::filesystem::path& file,
                                   std::string_view shipped) {
  if (!store.persistent()) return false;
  const std::optional<std::string> problem = SettingsReadProblem(store, file);
  if (!problem) return false;
  const std::string entry = LocalStorageFileStore::EntryName(file);
  std::fprintf(stderr, "glimpt10: the settings in this browser's local storage (entry %s) cannot be read: %s\n",
               entry.c_str(), problem->c_str());
  // The string copy adds the terminating zero that UTF8ToString looks for and a string_view does
  // not promise; it lives until the call returns.
  glimpt_js_offer_settings_reset(entry.c_str(), problem->c_str(), std::string(shipped).c_str());
  return true;
}

}  // namespace glimpt

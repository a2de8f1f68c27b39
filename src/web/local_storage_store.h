// The settings file in the browser: kept in localStorage, one entry per
// file, so that the settings survive a reload. Where the browser keeps no
// storage for the page (storage turned off, a sandboxed frame), the files
// live in memory for as long as the page is open.
#pragma once

#include <map>
#include <string>

#include "machine/file_store.h"

namespace glimpt {

class LocalStorageFileStore final : public FileStore {
 public:
  // Writes text to file when the store holds no such file: the page brings
  // its settings file with it. True when it did.
  bool SeedWhenAbsent(const std::filesystem::path& file, std::string_view text);
  // False once the browser refused its storage and files live in memory only.
  bool persistent() const { return persistent_; }
  // The browser's words for why its storage could not be used.
  const std::string& storage_problem() const { return storage_problem_; }
  // The name of file's entry in the browser's storage.
  static std::string EntryName(const std::filesystem::path& file);

  std::string Read(const std::filesystem::path& file) override;
  void Replace(const std::filesystem::path& file, std::string_view text) override;

 private:
  // Switches to memory after the browser refused its storage.
  void LoseStorage(const std::string& why);

  bool persistent_ = true;
  std::string storage_problem_;
  std::map<std::string, std::string> memory_;
};

}  // namespace glimpt

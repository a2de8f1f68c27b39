// Where the settings file is kept: a host gives the program a store for its
// small files (the POSIX file system, the browser's storage, Windows' files),
// so that the core never calls a platform itself. The shell parses and
// formats; the store only reads and replaces whole files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace glimpt {

class FileStore {
 public:
  virtual ~FileStore() = default;
  // The whole text of a small file. Throws Failure("File not found") when
  // there is none, or a Failure with the system's own words.
  virtual std::string Read(const std::filesystem::path& file) = 0;
  // Replaces the file's text. A failure leaves whatever stood at the path as
  // it was and throws a Failure with the system's own words.
  virtual void Replace(const std::filesystem::path& file, std::string_view text) = 0;
};

}  // namespace glimpt

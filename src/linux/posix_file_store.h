// The settings file on a POSIX file system: read with plain calls that never
// wait, replaced through SafeOutput (a temporary file and a rename, keeping
// the file's protection, links and owner).
#pragma once

#include "machine/file_store.h"

namespace glimpt {

// The report for a settings file that is a pipe, a device or a socket: its
// reading could wait for ever or never end.
inline constexpr const char* kNotARegularFile = "Not a regular file";

class PosixFileStore final : public FileStore {
 public:
  std::string Read(const std::filesystem::path& file) override;
  void Replace(const std::filesystem::path& file, std::string_view text) override;
};

}  // namespace glimpt

// The settings file on a POSIX file system: read with plain calls, replaced
// by way of a temporary file and a rename.
#pragma once

#include "machine/file_store.h"

namespace glimpt {

class PosixFileStore final : public FileStore {
 public:
  std::string Read(const std::filesystem::path& file) override;
  void Replace(const std::filesystem::path& file, std::string_view text) override;
};

}  // namespace glimpt

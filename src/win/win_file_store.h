// The settings file on Windows: read with CreateFile, replaced through
// SafeOutput (a temporary file in the same folder, flushed to the disk with
// FlushFileBuffers and moved over the old one with MoveFileExW), so that a
// failure at any point leaves the old file as it was.
#pragma once

#include "machine/file_store.h"

namespace glimpt {

class WinFileStore final : public FileStore {
 public:
  std::string Read(const std::filesystem::path& file) override;
  // Refuses a read-only file, as Linux refuses a file one may not write; a
  // device is written in place.
  void Replace(const std::filesystem::path& file, std::string_view text) override;
};

}  // namespace glimpt

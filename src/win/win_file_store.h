// The settings file on Windows: read with CreateFile, replaced by way of a
// temporary file in the same folder, flushed to the disk and moved over the
// old one, so that a failure at any point leaves the old file as it was.
#pragma once

#include "machine/file_store.h"

namespace glimpt {

class WinFileStore final : public FileStore {
 public:
  std::string Read(const std::filesystem::path& file) override;
  // Refuses a read-only file, as the file system refuses one in a read-only
  // folder on Linux; a file that is not a plain one (a device, a pipe) is
  // written in place.
  void Replace(const std::filesystem::path& file, std::string_view text) override;
};

}  // namespace glimpt

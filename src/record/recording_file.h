// The file a recording is written to. Nothing half-written ever stands at
// its path: the bytes go to a temporary file in the same directory, which
// replaces the path only once it is complete. Whatever stood there before
// stays as it was when the recording fails. A symbolic link is followed (the
// file it names is replaced, the link stays); a directory, a FIFO, a device
// or a socket at the path is refused.
#pragma once

#include <cstddef>
#include <filesystem>

namespace glimpt {

class RecordingFile {
 public:
  // Checks the path and creates the temporary file; throws HostError.
  explicit RecordingFile(const std::filesystem::path& path);
  // Removes the temporary file unless it was committed.
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Appends bytes to the temporary file; throws HostError.
  void Write(const void* data, size_t size);
  // Flushes the temporary file to disk and renames it over the path; throws HostError.
  void Commit();

  // The path as the user named it, for messages.
  const std::filesystem::path& path() const { return path_; }

 private:
  [[noreturn]] void Fail(const char* doing, int error_number) const;

  std::filesystem::path path_;    // as named
  std::filesystem::path target_;  // where the file goes (a symbolic link resolved)
  std::filesystem::path temp_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace glimpt

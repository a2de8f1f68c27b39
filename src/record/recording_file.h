// The file a recording is written to, through SafeOutput: the same rules as
// for a screenshot (a file the user may not write is refused and kept, the
// old file's mode, owner and hard links are kept, a symbolic link stays a
// link, a FIFO or a terminal is written in place, a directory is refused,
// temporary files left by a run killed outright are removed), and nothing
// half-written ever stands at the path. The bytes go on to the file as the
// frames are done, so a recording holds only the frames on their way.
// While one is open, a second quit signal does not end the program (see
// UnfinishedOutput), and no other recording of the run may write the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "runner/quit_signals.h"
#include "runner/safe_output.h"

namespace glimpt {

class RecordingFile {
 public:
  enum class Layout {
    InOrder,        // written from start to end
    SizesInHeader,  // a header at the start is written again at the end (Rewrite)
  };
  // Opens the way to path; throws HostError.
  RecordingFile(const std::filesystem::path& path, Layout layout);
  // Without Commit(), whatever stood at the path stays as it was.
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Appends bytes; throws HostError.
  void Write(const void* data, size_t size);
  // Writes bytes over those written from offset on; throws HostError.
  void Rewrite(uint64_t offset, const void* data, size_t size);
  // The bytes written so far.
  uint64_t size() const { return size_; }
  // Completes the file and puts it in place; throws HostError.
  void Commit();

  // The path as the user named it, for messages.
  const std::filesystem::path& path() const { return path_; }

 private:
  [[noreturn]] void FailWriting(const OutputError& e) const;

  std::filesystem::path path_;
  std::filesystem::path claimed_;  // the file as the other recordings of the run see it
  std::unique_ptr<SafeOutput> out_;
  // A file whose header comes last on a stream (a FIFO, a terminal) is held
  // here whole until Commit.
  bool holding_ = false;
  std::vector<uint8_t> held_;
  uint64_t size_ = 0;
  UnfinishedOutput unfinished_;
};

}  // namespace glimpt

// The trace of --trace FILE: one line per service call, buffered. The file
// is written through SafeOutput: what stood at its path stays until the
// whole trace is there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "machine/host_link.h"

namespace glimpt {

class SafeOutput;

class TraceFile : public TraceSink {
 public:
  // Opens the way to file; throws HostError when it cannot be written.
  explicit TraceFile(const std::filesystem::path& file);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void WriteLine(const std::string& line) override;
  // Writes out what is buffered and puts the trace in place; throws
  // HostError when the file could not take everything written so far.
  void Flush();

 private:
  void WriteBuffer();

  std::filesystem::path path_;
  std::unique_ptr<SafeOutput> out_;
  std::string buffer_;
  std::string error_;  // the first failure's words; nothing more is written after it
};

}  // namespace glimpt

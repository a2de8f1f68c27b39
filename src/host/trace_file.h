// The trace of --trace FILE: one line per service call, buffered.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/host_link.h"

namespace glimpt {

class TraceFile : public TraceSink {
 public:
  // Creates (or truncates) file; throws HostError when it cannot.
  explicit TraceFile(const std::filesystem::path& file);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void WriteLine(const std::string& line) override;
  // Writes out what is buffered; throws HostError when the file could not
  // take everything written so far.
  void Flush();

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace glimpt

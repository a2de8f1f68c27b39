/*
 * Writes trace lines through a large buffer and holds back write errors until Flush.
 */
#include "host/trace_file.h"

#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/open_file.h"

namespace glimpt {

namespace {
constexpr size_t kBufferBytes = 1 << 20;
}

TraceFile::TraceFile(const std::filesystem::path& file) : path_(file) {
  file_ = OpenFileForWriting(file);
  if (!file_) throw HostError("cannot write the trace " + file.string() + ": " + std::strerror(errno));
  // Must come before any other operation on the stream.
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
}

TraceFile::~TraceFile() {
  if (file_) std::fclose(file_);
}

void TraceFile::WriteLine(const std::string& line) {
  // After one failure later lines are dropped, so the trace does not resume after a gap; Flush
  // throws for it.
  if (failed_) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
    failed_ = true;
  }
}

void TraceFile::Flush() {
  if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
  if (failed_) throw HostError("cannot write the trace " + path_.string() + ": " + std::strerror(errno));
}

}  // namespace glimpt

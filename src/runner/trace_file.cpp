/*
 * Gathers trace lines in memory and hands them to the output file in large blocks. Failures while
 * writing are remembered rather than thrown, and Flush, which also commits the file, is where they
 * surface.
 */
#include "runner/trace_file.h"

#include "runner/host_error.h"
#include "runner/safe_output.h"

namespace glimpt {

namespace {
constexpr size_t kBufferBytes = 1 << 20;
}

TraceFile::TraceFile(const std::filesystem::path& file) : path_(file) {
  try {
    out_ = std::make_unique<SafeOutput>(file);
  } catch (const OutputError& e) {
    throw HostError("cannot write the trace " + file.string() + ": " + e.what());
  }
  buffer_.reserve(kBufferBytes);
}

TraceFile::~TraceFile() = default;

void TraceFile::WriteBuffer() {
  // With nothing buffered this is no error even after the file is closed, so a second Flush does
  // nothing.
  if (!error_.empty() || buffer_.empty()) return;
  if (!out_) {
    error_ = "written after the trace was closed";
    return;
  }
  try {
    out_->Write(buffer_);
  } catch (const OutputError& e) {
    error_ = e.what();
  }
  buffer_.clear();
}

void TraceFile::WriteLine(const std::string& line) {
  if (!error_.empty()) return;
  buffer_ += line;
  buffer_ += '\n';
  if (buffer_.size() >= kBufferBytes) WriteBuffer();
}

void TraceFile::Flush() {
  WriteBuffer();
  if (error_.empty() && out_) {
    try {
      out_->Commit();
      // Dropping the output marks the trace as closed: lines written later become an error at the
      // next write-out.
      out_.reset();
    } catch (const OutputError& e) {
      error_ = e.what();
    }
  }
  if (!error_.empty()) throw HostError("cannot write the trace " + path_.string() + ": " + error_);
}

}  // namespace glimpt

// A trace kept in memory, for a door with no file to write it to (the web
// page's trace=1): one line per service call, up to a bound. A run at full
// speed makes hundreds of megabytes of trace a minute; past the bound the
// trace stops with one last line that says so, and the run goes on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "machine/host_link.h"

namespace glimpt {

// How the last line of a stopped trace starts. No service's name starts
// with '#', so tools that read traces cannot take it for a call.
inline constexpr std::string_view kTraceStoppedLine = "# trace stopped";

class BoundedTrace : public TraceSink {
 public:
  // Enough for minutes of any effect at its own pace, and still little
  // beside what a browser tab may use.
  static constexpr size_t kDefaultMaxBytes = size_t{32} << 20;

  // Keeps at most max_bytes of whole lines, then the stop line.
  explicit BoundedTrace(size_t max_bytes = kDefaultMaxBytes) : max_bytes_(max_bytes) {}

  void WriteLine(const std::string& line) override;

  // The lines kept, each ended by "\n"; the last one is the stop line once
  // the trace stopped.
  const std::string& text() const { return text_; }
  bool stopped() const { return stopped_; }

 private:
  // Appends without letting the text's storage grow past the bound.
  void Append(std::string_view part);

  size_t max_bytes_;
  std::string text_;
  bool stopped_ = false;
};

}  // namespace glimpt

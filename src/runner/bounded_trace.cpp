#include "runner/bounded_trace.h"

#include <algorithm>

namespace glimpt {

namespace {
// Room for the stop line beyond the bound.
constexpr size_t kStopLineRoom = 80;
}  // namespace

void BoundedTrace::Append(std::string_view part) {
  const size_t needed = text_.size() + part.size();
  if (needed > text_.capacity()) {
    // Doubling, but never past what the bound can need, so that a full trace
    // holds no more than its bound. Into a new string: a string's own reserve
    // may double all the same.
    std::string grown;
    grown.reserve(std::max(needed, std::min(text_.capacity() * 2, max_bytes_ + kStopLineRoom)));
    grown.append(text_);
    text_.swap(grown);
  }
  text_ += part;
}

void BoundedTrace::WriteLine(const std::string& line) {
  if (stopped_) return;
  if (text_.size() + line.size() + 1 <= max_bytes_) {
    Append(line);
    Append("\n");
    return;
  }
  stopped_ = true;
  Append(std::string(kTraceStoppedLine) + ": " + std::to_string(text_.size()) + " bytes kept, no more\n");
}

}  // namespace glimpt

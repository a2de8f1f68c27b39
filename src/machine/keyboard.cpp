/*
 * Sorts each press into a pending function-key event or a bounded first-in, first-out key stream.
 */
#include "machine/keyboard.h"

namespace glimpt {

void Keyboard::Press(const KeyPress& press) {
  const int n = FunctionKeyNumber(press.key);
  if (n >= 1 && n <= 11 && events_[n].enabled) {
    events_[n].pending = true;
    maybe_pending_ = true;
    return;
  }
  auto text = KeyStreamText(press);
  // With 15 keys waiting the newest press is lost, not the oldest.
  if (!text || stream_.size() >= kBufferSize) return;
  stream_.push_back(std::move(*text));
  VERIFY(stream_.size() <= kBufferSize);
}

std::string Keyboard::Take() {
  if (stream_.empty()) return "";
  std::string key = std::move(stream_.front());
  stream_.pop_front();
  return key;
}

}  // namespace glimpt

// The keyboard layer: the key stream and the function-key events.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>

#include "display/verify.h"
#include "machine/keys.h"

namespace glimpt {

struct KeyEvent {
  bool enabled = false;
  bool held = false;     // its handler is running
  bool pending = false;  // pressed and its handler not yet started (one flag, not a count)
  std::function<void()> handler;
};

class Keyboard {
 public:
  // Like the PC's type-ahead buffer, the stream holds a few keys and drops
  // further presses until it is read.
  static constexpr size_t kBufferSize = 15;

  // Takes a press: an armed function key (with any modifier) marks its
  // event pending; anything else goes to the key stream.
  void Press(const KeyPress& press);
  // The next key of the stream, or "".
  std::string Take();
  // Empties the key stream.
  void Flush() { stream_.clear(); }
  bool HasKey() const { return !stream_.empty(); }
  // False when no event can be pending, so that servicing, which runs before
  // every service call, can skip its scan.
  bool MaybePending() const { return maybe_pending_; }
  void ClearMaybePending() { maybe_pending_ = false; }

  // function_key is 1 to 12 (F12 has an event slot that is never armed).
  KeyEvent& event(int function_key) { return events_[EventIndex(function_key)]; }
  const KeyEvent& event(int function_key) const { return events_[EventIndex(function_key)]; }

 private:
  static size_t EventIndex(int function_key) {
    VERIFY(function_key >= 1 && function_key <= 12);
    return static_cast<size_t>(function_key);
  }

  std::deque<std::string> stream_;
  std::array<KeyEvent, 13> events_{};  // indexed by function key number 1..12
  bool maybe_pending_ = false;
};

}  // namespace glimpt

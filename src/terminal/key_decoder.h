// The bytes a terminal sends for keys, as key presses: the forms of xterm,
// VT220, the Linux console, rxvt and tmux for F1 to F12, the cursor and
// editing keys with Shift, Ctrl and Alt (ESC before a key is Alt), and
// typed characters in UTF-8. Alt+1 ... Alt+0 give F1 ... F10 and Alt+S
// gives F11, for terminals that keep those keys for themselves.
//
// Pure: bytes in, presses out. A lone Esc and the start of a sequence look
// the same until more bytes come or none do, so the caller says when the
// bytes have stopped (NoMoreBytes, after kEscTimeout without any).
// Sequences the program has no use for (replies to queries, focus and
// mouse reports, keys it does not know) are taken whole and dropped.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keys.h"

namespace glimpt {

// How long a lone Esc waits for the rest of a sequence.
inline constexpr std::chrono::milliseconds kEscTimeout{60};

// A terminal's own byte string for a key (from its terminfo entry).
struct KeySequence {
  std::string bytes;
  KeyPress press;
};

class KeyDecoder {
 public:
  // extra: strings the terminal's description gives, tried before the
  // built-in forms.
  explicit KeyDecoder(std::vector<KeySequence> extra = {});

  // Decodes what can be decoded of bytes (with what waited from before)
  // and appends the presses; an unfinished sequence waits for more.
  void Feed(std::string_view bytes, std::vector<KeyPress>& presses);
  // The bytes have stopped: what waits is taken as it stands (ESC alone is
  // Esc, ESC and a character Alt with it), or dropped when it is the
  // unfinished part of a sequence.
  void NoMoreBytes(std::vector<KeyPress>& presses);
  // True while bytes wait for more.
  bool Waiting() const { return !pending_.empty(); }

 private:
  std::vector<KeySequence> extra_;
  std::string pending_;
};

}  // namespace glimpt

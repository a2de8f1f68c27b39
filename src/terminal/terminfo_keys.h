// What the terminal's terminfo entry (through libtinfo) says of it: the
// strings its keys send, and how many colours it has.
#pragma once

#include <vector>

#include "terminal/key_decoder.h"

namespace glimpt {

struct TerminfoFacts {
  // F1 to F12, the cursor and editing keys, as the entry gives them.
  std::vector<KeySequence> keys;
  // The entry's colour count; 0 without an entry.
  int colours = 0;
};

// The facts for the terminal named (nullptr: $TERM); empty ones when it
// has no entry.
TerminfoFacts ReadTerminfo(const char* term = nullptr);

}  // namespace glimpt

// The browser's key names (KeyboardEvent.key) as the program's key presses,
// for the web page's host. Here, free of any browser header, so that it is
// tested natively (tests/dom_keys_test.cpp) beside the key scripts' names.
#pragma once

#include <optional>
#include <string_view>

#include "machine/keys.h"

namespace glimpt {

struct DomKeyEvent {
  std::string_view key;  // KeyboardEvent.key in UTF-8: "F3", "Enter", "a", "é", " "
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// The press a key-down event gives the program, or nullopt for keys the
// program has no use for (modifiers alone, dead keys, media keys) and for the
// browser's own shortcuts (Ctrl or Meta with a character: copy, reload, zoom),
// which stay the browser's. Whatever gives a press must not reach the browser.
std::optional<KeyPress> KeyPressOfDomKey(const DomKeyEvent& event);

}  // namespace glimpt

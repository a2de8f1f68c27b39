// Key presses as a host delivers them, and the text they put into the key
// stream.
#pragma once

#include <optional>
#include <string>

namespace glimpt {

enum class Key {
  Character,  // a key with a printable character (KeyPress::character)
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Enter, Escape, Tab, Backspace,
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
};

struct KeyPress {
  Key key = Key::Character;
  char character = 0;  // for Key::Character: the character as typed (already shifted)
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The function key number 1..12 of a press, or 0 for other keys.
int FunctionKeyNumber(Key key);
// The key for function key number n (1..12).
Key FunctionKey(int n);
// The key-stream text of a press: one character for keys with a character
// code, character 0 and the scan code for the others; nullopt for presses that
// give nothing (Alt with a key that has no code).
std::optional<std::string> KeyStreamText(const KeyPress& press);

}  // namespace glimpt

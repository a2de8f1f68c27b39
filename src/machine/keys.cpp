/*
 * Turns key presses into the strings a program reads from the key stream. KeyStreamText tries the
 * function keys first, then the named keys, and only then the typed character with its Alt or
 * Ctrl.
 */
#include "machine/keys.h"

#include <cctype>
#include <cstring>

namespace glimpt {

// Relies on F1 to F12 standing together in Key: F3 gives 3, while Character just before them gives
// 0 and Enter just after gives 13, hence 0.
int FunctionKeyNumber(Key key) {
  const int n = static_cast<int>(key) - static_cast<int>(Key::F1) + 1;
  return (n >= 1 && n <= 12) ? n : 0;
}

Key FunctionKey(int n) { return static_cast<Key>(static_cast<int>(Key::F1) + n - 1); }

namespace {

std::string Extended(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }

// Scan codes of the letter keys, for Alt+letter.
int LetterScanCode(char upper) {
  // D is at index 2 of the second row, so its code is 30 + 2 = 32. A zero character would match a
  // row's terminator, but KeyStreamText returns before that.
  static const char* kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const int kFirst[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    if (const char* at = std::strchr(kRows[r], upper)) return kFirst[r] + static_cast<int>(at - kRows[r]);
  }
  return 0;
}

int FunctionScanCode(int n, const KeyPress& p) {
  if (n <= 10) {
    const int base = p.alt ? 104 : p.ctrl ? 94 : p.shift ? 84 : 59;
    // Alt wins over Ctrl, and Ctrl over Shift: Shift+F3 is 84 + 2 = 86.
    return base + n - 1;
  }
  const int base = p.alt ? 139 : p.ctrl ? 137 : p.shift ? 135 : 133;
  return base + n - 11;
}

}  // namespace

std::optional<std::string> KeyStreamText(const KeyPress& p) {
  if (const int n = FunctionKeyNumber(p.key)) return Extended(FunctionScanCode(n, p));
  switch (p.key) {
    // Ctrl+Enter is the line feed, as on a PC keyboard.
    case Key::Enter: return std::string(1, p.ctrl ? '\n' : '\r');
    case Key::Escape: return std::string(1, '\x1b');
    case Key::Tab: return p.shift ? Extended(15) : std::string(1, '\t');
    case Key::Backspace: return std::string(1, '\b');
    case Key::Up: return Extended(72);
    case Key::Down: return Extended(80);
    case Key::Left: return Extended(75);
    case Key::Right: return Extended(77);
    case Key::Home: return Extended(71);
    case Key::End: return Extended(79);
    case Key::PageUp: return Extended(73);
    case Key::PageDown: return Extended(81);
    case Key::Insert: return Extended(82);
    case Key::Delete: return Extended(83);
    default: break;
  }
  const auto c = static_cast<unsigned char>(p.character);
  if (c == 0) return std::nullopt;
  const char upper = static_cast<char>(std::toupper(c));
  if (p.alt) {
    if (const int scan = LetterScanCode(upper)) return Extended(scan);
    if (c >= '1' && c <= '9') return Extended(120 + (c - '1'));
    if (c == '0') return Extended(129);
    return std::nullopt;
  }
  // Ctrl+C becomes character 3.
  if (p.ctrl && upper >= 'A' && upper <= 'Z') return std::string(1, static_cast<char>(upper - 'A' + 1));
  return std::string(1, static_cast<char>(c));
}

}  // namespace glimpt

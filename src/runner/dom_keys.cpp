#include "runner/dom_keys.h"

#include <array>
#include <string>

#include "display/cp437.h"

namespace glimpt {

namespace {

struct NamedDomKey {
  std::string_view name;
  Key key;
};

constexpr std::array<NamedDomKey, 27> kNamedDomKeys = {{
    {"F1", Key::F1},           {"F2", Key::F2},         {"F3", Key::F3},           {"F4", Key::F4},
    {"F5", Key::F5},           {"F6", Key::F6},         {"F7", Key::F7},           {"F8", Key::F8},
    {"F9", Key::F9},           {"F10", Key::F10},       {"F11", Key::F11},         {"F12", Key::F12},
    {"Enter", Key::Enter},     {"Escape", Key::Escape}, {"Tab", Key::Tab},         {"Backspace", Key::Backspace},
    {"ArrowUp", Key::Up},      {"ArrowDown", Key::Down}, {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
    {"Home", Key::Home},       {"End", Key::End},       {"PageUp", Key::PageUp},   {"PageDown", Key::PageDown},
    {"Insert", Key::Insert},   {"Delete", Key::Delete}, {"Esc", Key::Escape},
}};

// The number of code points in a UTF-8 text.
size_t CodePoints(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

std::optional<KeyPress> KeyPressOfDomKey(const DomKeyEvent& event) {
  for (const NamedDomKey& k : kNamedDomKeys) {
    if (event.key == k.name) return KeyPress{k.key, 0, event.shift, event.ctrl, event.alt};
  }
  // Named keys the program does not know ("Shift", "Dead", "AudioVolumeUp")
  // are longer than one character.
  if (event.key.empty() || CodePoints(event.key) != 1) return std::nullopt;
  if (event.ctrl || event.meta) return std::nullopt;
  const std::string cp437 = Cp437FromUtf8(event.key);
  if (cp437.size() != 1 || static_cast<unsigned char>(cp437[0]) < 0x20) return std::nullopt;
  // The character is already shifted by the keyboard layout.
  return KeyPress{Key::Character, cp437[0], event.shift, false, event.alt};
}

}  // namespace glimpt

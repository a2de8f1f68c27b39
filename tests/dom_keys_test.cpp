// The browser's key names (KeyboardEvent.key) as the program's key presses.
#include "runner/dom_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace glimpt {
namespace {

// The braced fields after the name are shift, ctrl, alt and meta, in that order. A case that gives
// just the name expects a press with no modifiers. "Esc" and "Escape" must both give the same key.
TEST(DomKeys, NamedKeysKeepTheirModifiers) {
  const struct {
    const char* name;
    Key key;
  } cases[] = {
      {"F1", Key::F1},          {"F10", Key::F10},         {"F11", Key::F11},         {"F12", Key::F12},
      {"Enter", Key::Enter},    {"Escape", Key::Escape},   {"Esc", Key::Escape},      {"Tab", Key::Tab},
      {"Backspace", Key::Backspace}, {"ArrowUp", Key::Up}, {"ArrowDown", Key::Down},  {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right}, {"Home", Key::Home},     {"End", Key::End},         {"PageUp", Key::PageUp},
      {"PageDown", Key::PageDown}, {"Insert", Key::Insert}, {"Delete", Key::Delete},
  };
  for (const auto& c : cases) {
    const std::optional<KeyPress> press = KeyPressOfDomKey({c.name});
    // ASSERT ends the test here when there is no press, because the lines below dereference the
    // optional.
    ASSERT_TRUE(press) << c.name;
    EXPECT_EQ(press->key, c.key) << c.name;
    EXPECT_FALSE(press->shift || press->ctrl || press->alt) << c.name;
  }
  // Function keys with Ctrl or Meta are still the program's.
  const std::optional<KeyPress> ctrl_f3 = KeyPressOfDomKey({"F3", false, true, false, false});
  ASSERT_TRUE(ctrl_f3);
  EXPECT_EQ(ctrl_f3->key, Key::F3);
  EXPECT_TRUE(ctrl_f3->ctrl);
  const std::optional<KeyPress> shift_alt_f5 = KeyPressOfDomKey({"F5", true, false, true, false});
  ASSERT_TRUE(shift_alt_f5);
  EXPECT_TRUE(shift_alt_f5->shift && shift_alt_f5->alt);
}

// Names arrive as UTF-8 and the press holds a single code page 437 byte. The two bytes C3 A9 (é)
// become 0x82, and C2 A3 (£) becomes 0x9C, so a name's length in bytes does not tell whether it is
// one character.
TEST(DomKeys, CharactersArriveInCodePage437) {
  const struct {
    const char* name;
    char character;
  } cases[] = {{"a", 'a'}, {"B", 'B'}, {"5", '5'}, {" ", ' '}, {"-", '-'}, {"\xC3\xA9", '\x82'}, {"\xC2\xA3", '\x9C'}};
  for (const auto& c : cases) {
    const std::optional<KeyPress> press = KeyPressOfDomKey({c.name});
    ASSERT_TRUE(press) << c.name;
    EXPECT_EQ(press->key, Key::Character) << c.name;
    EXPECT_EQ(press->character, c.character) << c.name;
  }
  // The layout has shifted the character already; Shift stays noted, Alt too.
  const std::optional<KeyPress> shifted = KeyPressOfDomKey({"A", true, false, false, false});
  ASSERT_TRUE(shifted);
  // The letter must come through as given, with Shift only recorded beside it.
  EXPECT_EQ(shifted->character, 'A');
  EXPECT_TRUE(shifted->shift);
  const std::optional<KeyPress> alt_x = KeyPressOfDomKey({"x", false, false, true, false});
  ASSERT_TRUE(alt_x);
  EXPECT_TRUE(alt_x->alt);
}

// An empty optional means the key is not the program's. The empty name and a raw tab character are
// refused too, although the name "Tab" is accepted above.
TEST(DomKeys, TheBrowsersOwnKeysAndKeysOfNoUseAreLeftAlone) {
  for (const char* name : {"", "Shift", "Control", "Alt", "Meta", "Dead", "AudioVolumeUp", "Unidentified", "\t"}) {
    EXPECT_FALSE(KeyPressOfDomKey({name})) << name;
  }
  // Ctrl or Meta with a character: copy, reload, zoom stay the browser's.
  EXPECT_FALSE(KeyPressOfDomKey({"c", false, true, false, false}));
  // Meta alone, the last flag, is enough to refuse a character, while F3 with Ctrl is accepted
  // above.
  EXPECT_FALSE(KeyPressOfDomKey({"r", false, false, false, true}));
  EXPECT_FALSE(KeyPressOfDomKey({"+", false, true, false, false}));
}

}  // namespace
}  // namespace glimpt

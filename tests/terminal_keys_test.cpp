// The terminal's key sequences as key presses: the table of the forms that
// xterm, VT220, the Linux console, rxvt and tmux send, and how a lone Esc,
// split sequences and replies are told apart.
#include "terminal/key_decoder.h"
#include "terminal/terminfo_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimpt {
namespace {

std::string Describe(const KeyPress& p) {
  std::string s;
  if (p.ctrl) s += "Ctrl+";
  if (p.alt) s += "Alt+";
  if (p.shift) s += "Shift+";
  if (const int n = FunctionKeyNumber(p.key)) return s + "F" + std::to_string(n);
  switch (p.key) {
    case Key::Character: return s + "'" + std::string(1, p.character) + "'";
    case Key::Enter: return s + "Enter";
    case Key::Escape: return s + "Esc";
    case Key::Tab: return s + "Tab";
    case Key::Backspace: return s + "Backspace";
    case Key::Up: return s + "Up";
    case Key::Down: return s + "Down";
    case Key::Left: return s + "Left";
    case Key::Right: return s + "Right";
    case Key::Home: return s + "Home";
    case Key::End: return s + "End";
    case Key::PageUp: return s + "PgUp";
    case Key::PageDown: return s + "PgDn";
    case Key::Insert: return s + "Ins";
    case Key::Delete: return s + "Del";
    default: return s + "?";
  }
}

// The presses of bytes fed at once, then the end of input, joined by blanks.
std::string Decode(const std::string& bytes, std::vector<KeySequence> extra = {}) {
  KeyDecoder decoder(std::move(extra));
  std::vector<KeyPress> presses;
  decoder.Feed(bytes, presses);
  decoder.NoMoreBytes(presses);
  std::string out;
  for (const KeyPress& p : presses) out += (out.empty() ? "" : " ") + Describe(p);
  return out;
}

struct SequenceCase {
  const char* terminal;
  const char* bytes;
  const char* press;
};

TEST(TerminalKeys, TheSequenceTable) {
  const SequenceCase cases[] = {
      // xterm (and tmux, which sends xterm's forms)
      {"xterm", "\x1bOP", "F1"},             {"xterm", "\x1bOQ", "F2"},
      {"xterm", "\x1bOR", "F3"},             {"xterm", "\x1bOS", "F4"},
      {"xterm", "\x1b[15~", "F5"},           {"xterm", "\x1b[17~", "F6"},
      {"xterm", "\x1b[18~", "F7"},           {"xterm", "\x1b[19~", "F8"},
      {"xterm", "\x1b[20~", "F9"},           {"xterm", "\x1b[21~", "F10"},
      {"xterm", "\x1b[23~", "F11"},          {"xterm", "\x1b[24~", "F12"},
      {"xterm", "\x1b[1;2P", "Shift+F1"},    {"xterm", "\x1b[1;5Q", "Ctrl+F2"},
      {"xterm", "\x1b[1;3R", "Alt+F3"},      {"xterm", "\x1b[1;6S", "Ctrl+Shift+F4"},
      {"xterm", "\x1b[15;2~", "Shift+F5"},   {"xterm", "\x1b[20;5~", "Ctrl+F9"},
      {"xterm", "\x1b[23;3~", "Alt+F11"},    {"xterm", "\x1b[24;9~", "Alt+F12"},  // Meta counts as Alt
      {"xterm", "\x1b[A", "Up"},             {"xterm", "\x1b[B", "Down"},
      {"xterm", "\x1b[C", "Right"},          {"xterm", "\x1b[D", "Left"},
      {"xterm", "\x1bOA", "Up"},             {"xterm", "\x1bOD", "Left"},
      {"xterm", "\x1b[1;5A", "Ctrl+Up"},     {"xterm", "\x1b[1;2D", "Shift+Left"},
      {"xterm", "\x1b[H", "Home"},           {"xterm", "\x1b[F", "End"},
      {"xterm", "\x1bOH", "Home"},           {"xterm", "\x1bOF", "End"},
      {"xterm", "\x1b[1;5H", "Ctrl+Home"},   {"xterm", "\x1b[2~", "Ins"},
      {"xterm", "\x1b[3~", "Del"},           {"xterm", "\x1b[5~", "PgUp"},
      {"xterm", "\x1b[6~", "PgDn"},          {"xterm", "\x1b[6;5~", "Ctrl+PgDn"},
      {"xterm", "\x1b[Z", "Shift+Tab"},      {"xterm", "\x1bOM", "Enter"},
      {"xterm", "\x1b[27;5;13~", "Ctrl+Enter"},  // modifyOtherKeys
      {"xterm", "\x1b[13;2u", "Shift+Enter"},    // CSI u
      {"old xterm", "\x1bO2P", "Shift+F1"},
      // VT220 and rxvt: F1 to F4 in the ~ form; Home and End as 1~ 4~ or 7~ 8~.
      {"vt220", "\x1b[11~", "F1"},           {"vt220", "\x1b[12~", "F2"},
      {"vt220", "\x1b[13~", "F3"},           {"vt220", "\x1b[14~", "F4"},
      {"vt220", "\x1b[1~", "Home"},          {"vt220", "\x1b[4~", "End"},
      {"rxvt", "\x1b[7~", "Home"},           {"rxvt", "\x1b[8~", "End"},
      // The Linux console and rxvt: Shift+F3 ... Shift+F10 are F13 ... F20.
      {"linux", "\x1b[[A", "F1"},            {"linux", "\x1b[[E", "F5"},
      {"linux", "\x1b[25~", "Shift+F3"},     {"linux", "\x1b[26~", "Shift+F4"},
      {"linux", "\x1b[28~", "Shift+F5"},     {"linux", "\x1b[34~", "Shift+F10"},
      // rxvt's modifiers: $ Shift, ^ Ctrl, @ Ctrl+Shift.
      {"rxvt", "\x1b[11^", "Ctrl+F1"},       {"rxvt", "\x1b[23$", "Shift+F11"},
      {"rxvt", "\x1b[24@", "Ctrl+Shift+F12"}, {"rxvt", "\x1b[2$", "Shift+Ins"},
      {"rxvt", "\x1b[a", "Shift+Up"},        {"rxvt", "\x1bOd", "Ctrl+Left"},
      {"rxvt", "\x1b\x1b[11~", "Alt+F1"},    {"rxvt", "\x1b\x1bOA", "Alt+Up"},
      // Plain bytes
      {"any", "\r", "Enter"},                {"any", "\n", "Ctrl+Enter"},
      {"any", "\t", "Tab"},                  {"any", "\x7f", "Backspace"},
      {"any", "\b", "Backspace"},            {"any", "\x01", "Ctrl+'a'"},
      {"any", "\x1a", "Ctrl+'z'"},           {"any", "a", "'a'"},
      {"any", "Z", "'Z'"},                   {"any", " ", "' '"},
      {"any", "\xc3\xa9", "'\x82'"},         // é, code page 437's 0x82
      {"any", "\xe2\x82\xac", "'?'"},        // a character the code page lacks
      // Alt: ESC before a key; Alt+1 ... Alt+0 are F1 ... F10, Alt+S is F11.
      {"any", "\x1b" "1", "F1"},             {"any", "\x1b" "9", "F9"},
      {"any", "\x1b" "0", "F10"},            {"any", "\x1bs", "F11"},
      {"any", "\x1bS", "F11"},               {"any", "\x1bx", "Alt+'x'"},
      {"any", "\x1b\r", "Alt+Enter"},        {"any", "\x1b\x7f", "Alt+Backspace"},
      {"any", "\x1b", "Esc"},                {"any", "\x1b\x1b", "Esc Esc"},
      {"any", "\x1b\x1b\x1b" "a", "Esc Esc Alt+'a'"},
      {"any", "\x1b[", "Alt+'['"},           {"any", "\x1bO", "Alt+'O'"},
  };
  for (const SequenceCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.press) << c.terminal << " sends " << ::testing::PrintToString(std::string(c.bytes));
  }
}

// The function, cursor and editing keys that the terminals' own
// descriptions give are known to the table without them; Shift+Tab, which
// the Linux console sends as ESC Tab (Alt+Tab elsewhere), comes from the
// description.
TEST(TerminalKeys, TheTerminfoEntriesOfCommonTerminalsAgreeWithTheTable) {
  int entries = 0;
  for (const char* term : {"xterm", "xterm-256color", "tmux-256color", "screen", "linux", "vt220", "rxvt",
                           "rxvt-unicode-256color"}) {
    const TerminfoFacts facts = ReadTerminfo(term);
    if (facts.keys.empty()) continue;  // not in this system's terminfo
    ++entries;
    for (const KeySequence& s : facts.keys) {
      const std::string with_entry = Decode(s.bytes, facts.keys);
      EXPECT_EQ(with_entry, Describe(s.press)) << term << ": " << ::testing::PrintToString(s.bytes);
      if (s.press.key == Key::Tab) continue;
      EXPECT_EQ(Decode(s.bytes), with_entry) << term << ": " << ::testing::PrintToString(s.bytes);
    }
    if (std::string(term) == "linux") {
      EXPECT_EQ(Decode("\x1b\t", facts.keys), "Shift+Tab");
    }
  }
  EXPECT_GT(entries, 0) << "no terminfo entry found at all";
}

TEST(TerminalKeys, RepliesReportsAndUnknownSequencesAreDroppedWhole) {
  const SequenceCase cases[] = {
      {"device attributes", "\x1b[?62;4;22c" "x", "'x'"},
      {"focus", "\x1b[I\x1b[O" "x", "'x'"},
      {"mouse (SGR)", "\x1b[<0;12;5M" "x", "'x'"},
      {"kitty graphics", "\x1b_Gi=1;OK\x1b\\" "x", "'x'"},
      {"unknown key", "\x1b[99~" "x", "'x'"},
      {"keypad 5", "\x1b[E" "x", "'x'"},
      {"mode report", "\x1b[?1036;1$y" "x", "'x'"},
      {"broken off", "\x1b[1;\r", "Enter"},
  };
  for (const SequenceCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.press) << c.terminal;
}

TEST(TerminalKeys, ALoneEscWaitsUntilTheBytesStop) {
  KeyDecoder decoder;
  std::vector<KeyPress> presses;
  decoder.Feed("\x1b", presses);
  EXPECT_TRUE(presses.empty());
  EXPECT_TRUE(decoder.Waiting());
  // The rest of a sequence in a later read (a slow connection) makes it one key.
  decoder.Feed("[2", presses);
  decoder.Feed("0~", presses);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].key, Key::F9);
  EXPECT_FALSE(decoder.Waiting());
  // No more bytes: Esc, then the next key is a key of its own.
  presses.clear();
  decoder.Feed("\x1b", presses);
  decoder.NoMoreBytes(presses);
  decoder.Feed("a", presses);
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].key, Key::Escape);
  EXPECT_FALSE(presses[0].alt);
  EXPECT_EQ(presses[1].character, 'a');
  // A sequence cut off when the bytes stop is no key at all, and a half
  // character of UTF-8 is dropped.
  presses.clear();
  decoder.Feed("\x1b[1;5", presses);
  decoder.NoMoreBytes(presses);
  decoder.Feed("\xc3", presses);
  decoder.NoMoreBytes(presses);
  EXPECT_TRUE(presses.empty());
  EXPECT_FALSE(decoder.Waiting());
}

TEST(TerminalKeys, KeysTypedFastComeInOrder) {
  EXPECT_EQ(Decode("12\x1b[A\x1bOP\r\x1b[21~z"), "'1' '2' Up F1 Enter F10 'z'");
}

TEST(TerminalKeys, TheTerminalsOwnStringsComeFirst) {
  const std::vector<KeySequence> extra = {{"\x1b[M~", KeyPress{Key::F11}}, {"\x1bOP", KeyPress{Key::F12}}};
  EXPECT_EQ(Decode("\x1b[M~", extra), "F11");
  EXPECT_EQ(Decode("\x1bOP", extra), "F12");
  // A part of such a string waits for the rest, as a built-in one does.
  KeyDecoder decoder(extra);
  std::vector<KeyPress> presses;
  decoder.Feed("\x1b[M", presses);
  EXPECT_TRUE(presses.empty());
  decoder.Feed("~", presses);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].key, Key::F11);
}

}  // namespace
}  // namespace glimpt

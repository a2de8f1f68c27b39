/*
 * Turns the text of a key script into a flat list of steps in one pass from left to right. Parser
 * splits the text at blanks and treats a quoted string as one token; other words go to ParseWord,
 * which tries the commands first and takes what remains as a key. The helpers for keys and waits
 * return nullopt for bad input, and Parser turns that into a KeyScriptError with the token's
 * number. The first error ends the parse, so no partial list is returned.
 */
#include "runner/key_script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "runner/frame_recorder.h"

namespace glimpt {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
  char character;
};

// Space needs a name here because a blank ends a token. The character is 0 for keys that type
// none.
constexpr std::array<NamedKey, 21> kNamedKeys = {{
    {"Enter", Key::Enter, 0},      {"Esc", Key::Escape, 0},      {"Escape", Key::Escape, 0},
    {"Tab", Key::Tab, 0},          {"Backspace", Key::Backspace, 0}, {"Space", Key::Character, ' '},
    {"Up", Key::Up, 0},            {"Down", Key::Down, 0},       {"Left", Key::Left, 0},
    {"Right", Key::Right, 0},      {"Home", Key::Home, 0},       {"End", Key::End, 0},
    {"PgUp", Key::PageUp, 0},      {"PageUp", Key::PageUp, 0},   {"PgDn", Key::PageDown, 0},
    {"PageDown", Key::PageDown, 0}, {"Ins", Key::Insert, 0},     {"Insert", Key::Insert, 0},
    {"Del", Key::Delete, 0},       {"Delete", Key::Delete, 0},   {"Return", Key::Enter, 0},
}};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Leaves out the space as well as control characters, DEL and bytes from 0x80 up, whether char is
// signed or not.
bool IsPrintable(char c) { return c > ' ' && c < 0x7F; }

// A key name without modifiers: a named key, F1..F12 or one printable character.
std::optional<KeyPress> KeyOfName(std::string_view name) {
  // Tested before the names, so a lone "F" is the letter, and its case is kept.
  if (name.size() == 1 && IsPrintable(name[0])) return KeyPress{Key::Character, name[0]};
  for (const NamedKey& k : kNamedKeys) {
    if (EqualsIgnoringCase(name, k.name)) return KeyPress{k.key, k.character};
  }
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    // The whole rest must be the number: "F12" passes, while "F13", "F1x" and "F01" are refused.
    if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 12 && name[1] != '0') {
      return KeyPress{FunctionKey(n)};
    }
  }
  return std::nullopt;
}

// A key token: modifiers ("Shift+", "Ctrl+", "Alt+", in any order) and a key.
std::optional<KeyPress> ParseKeyToken(std::string_view token) {
  bool shift = false, ctrl = false, alt = false;
  for (;;) {
    // A lone "+" is the plus key, and "Ctrl++" is Ctrl with it.
    if (token.size() > 1 && StartsWithIgnoringCase(token, "Shift+")) {
      shift = true;
      token.remove_prefix(6);
    } else if (token.size() > 1 && StartsWithIgnoringCase(token, "Ctrl+")) {
      ctrl = true;
      token.remove_prefix(5);
    } else if (token.size() > 1 && StartsWithIgnoringCase(token, "Alt+")) {
      alt = true;
      token.remove_prefix(4);
    } else {
      break;
    }
  }
  // A modifier with no key after it, such as "Shift+", leaves an empty token, which matches no key
  // and is refused.
  std::optional<KeyPress> press = KeyOfName(token);
  if (!press) return std::nullopt;
  press->shift = shift;
  press->ctrl = ctrl;
  press->alt = alt;
  // A shifted letter is typed as its capital.
  if (shift && press->key == Key::Character) {
    // Only letters change: "Shift+a" gives 'A', but "Shift+1" stays '1' with shift set, since no
    // keyboard layout is applied.
    press->character = static_cast<char>(std::toupper(static_cast<unsigned char>(press->character)));
  }
  return press;
}

// wait:D with D a non-negative number and a unit s, ms or f (frames, whole).
std::optional<ScriptStep> ParseWait(std::string_view d) {
  std::string_view unit;
  // Looked at before the single letters, because "250ms" also ends in 's' and would leave "250m"
  // as its number.
  if (d.size() > 2 && d.substr(d.size() - 2) == "ms") {
    unit = "ms";
  } else if (!d.empty() && (d.back() == 's' || d.back() == 'f')) {
    unit = d.substr(d.size() - 1);
  } else {
    return std::nullopt;
  }
  const std::string_view number = d.substr(0, d.size() - unit.size());
  // A leading digit rules out signs and forms such as ".5s"; from_chars alone would accept a
  // minus.
  if (number.empty() || !std::isdigit(static_cast<unsigned char>(number.front()))) return std::nullopt;
  ScriptStep step;
  if (unit == "f") {
    int64_t frames = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), frames);
    // Frames are whole: in "1.5f" reading stops at the point, short of the end, so the wait is
    // refused.
    if (ec != std::errc() || end != number.data() + number.size() || frames > 1'000'000'000) return std::nullopt;
    step.kind = ScriptStep::Kind::WaitFrames;
    step.wait_frames = frames;
    return step;
  }
  // Digits with an optional fraction. strtod reads them, not from_chars: not
  // every standard library has the floating-point one.
  const size_t point = number.find('.');
  const auto digits = [](std::string_view s) {
    for (char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  // Keeps out the exponents and hexadecimal that strtod would accept, such as "1e3s". A second
  // point fails as a non-digit in the fraction, while "2.s" passes with an empty one.
  if (!digits(number.substr(0, point)) || (point != std::string_view::npos && !digits(number.substr(point + 1)))) {
    return std::nullopt;
  }
  // The copy supplies the terminating null that strtod needs and a string_view does not promise.
  const double value = std::strtod(std::string(number).c_str(), nullptr);
  const double ns = value * (unit == "s" ? 1e9 : 1e6);
  // The bound keeps llround's result within int64_t, which ends near 9.2e18. "0.5ms" becomes
  // 500000 ns.
  if (!std::isfinite(ns) || ns > 1e18) return std::nullopt;
  step.kind = ScriptStep::Kind::WaitTime;
  step.wait_ns = static_cast<int64_t>(std::llround(ns));
  return step;
}

// Good for one Parse() call, which moves the steps out. It holds only a view, so the script's text
// must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view script) : script_(script) {}

  std::vector<ScriptStep> Parse() {
    for (;;) {
      SkipBlanks();
      if (pos_ >= script_.size()) break;
      // Counted before the token is read, so that errors number tokens from 1; a quoted string
      // counts once, however many presses it gives.
      ++token_number_;
      if (script_[pos_] == '"') {
        ParseString();
      } else {
        ParseWord(NextWord());
      }
    }
    return std::move(steps_);
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

  void SkipBlanks() {
    while (pos_ < script_.size() && IsBlank(script_[pos_])) ++pos_;
  }

  std::string_view NextWord() {
    const size_t begin = pos_;
    while (pos_ < script_.size() && !IsBlank(script_[pos_])) ++pos_;
    return script_.substr(begin, pos_ - begin);
  }

  [[noreturn]] void Fail(std::string_view token, const std::string& why) const {
    throw KeyScriptError("key script, token " + std::to_string(token_number_) + " '" + std::string(token) +
                         "': " + why);
  }

  // "..." with \" and \\ escapes; every character is one key press.
  void ParseString() {
    // begin stays on the opening quote so that error messages can show the token from there.
    const size_t begin = pos_++;
    std::string text;
    for (;;) {
      if (pos_ >= script_.size()) Fail(script_.substr(begin), "the string has no closing \"");
      const char c = script_[pos_++];
      if (c == '"') break;
      // Before any other character a backslash stands for itself: \n in a string gives two
      // presses, a backslash and an n.
      if (c == '\\' && pos_ < script_.size() && (script_[pos_] == '"' || script_[pos_] == '\\')) {
        text += script_[pos_++];
        continue;
      }
      if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7F) {
        Fail(script_.substr(begin, pos_ - begin), "a string may hold only printable ASCII characters");
      }
      text += c;
    }
    // Without this check "12"Enter would pass as two tokens with no blank between them.
    if (pos_ < script_.size() && !IsBlank(script_[pos_])) {
      Fail(script_.substr(begin, pos_ + 1 - begin), "a blank must follow the closing \"");
    }
    // Steps are added only after the whole string has been accepted. An empty string is valid and
    // adds none.
    for (char c : text) {
      ScriptStep step;
      step.press = KeyPress{Key::Character, c};
      steps_.push_back(step);
    }
  }

  void ParseWord(std::string_view word) {
    // Commands match in lower case only, unlike key names: "Quit" falls through to the key parser
    // and is refused.
    if (word == "quit") {
      ScriptStep step;
      step.kind = ScriptStep::Kind::Quit;
      steps_.push_back(step);
      return;
    }
    if (word.starts_with("wait:")) {
      std::optional<ScriptStep> step = ParseWait(word.substr(5));
      if (!step) Fail(word, "a wait is a number and a unit: wait:2s, wait:250ms or wait:10f");
      steps_.push_back(*step);
      return;
    }
    if (word.starts_with("record:")) {
      ParseRecord(word);
      return;
    }
    if (word.starts_with("shot:") || word.starts_with("text:")) {
      ScriptStep step;
      step.kind = word.starts_with("shot:") ? ScriptStep::Kind::Shot : ScriptStep::Kind::Text;
      step.file = std::string(word.substr(5));
      if (step.file.empty()) Fail(word, "a file name must follow the colon");
      steps_.push_back(step);
      return;
    }
    std::optional<KeyPress> press = ParseKeyToken(word);
    if (!press) {
      Fail(word,
           "not a key: use F1..F12, Enter, Esc, Tab, Backspace, Space, Up, Down, Left, Right, Home, End, "
           "PgUp, PgDn, Ins, Del, one printable character, or Shift+, Ctrl+, Alt+ before a key");
    }
    ScriptStep step;
    step.press = *press;
    steps_.push_back(step);
  }

  void ParseRecord(std::string_view word) {
    // "stop" cannot hide a recording's file name, since a name without an extension is refused
    // anyway.
    const std::string_view file = word.substr(7);
    ScriptStep step;
    if (file == "stop") {
      if (!recording_) Fail(word, "no recording runs: record:FILE.webp or record:FILE.gif starts one");
      step.kind = ScriptStep::Kind::RecordStop;
      recording_ = false;
    } else {
      if (recording_) Fail(word, "a recording already runs: record:stop ends it");
      if (!IsRecordingName(file)) {
        Fail(word, "a recording is record:FILE.webp or record:FILE.gif, and record:stop ends it");
      }
      step.kind = ScriptStep::Kind::RecordStart;
      step.file = std::string(file);
      recording_ = true;
    }
    steps_.push_back(step);
  }

  std::string_view script_;
  // Follows the order of the tokens during parsing, so a stop without a start, or a second start,
  // fails before any step is returned. It may still be true at the end.
  bool recording_ = false;
  size_t pos_ = 0;
  int token_number_ = 0;
  std::vector<ScriptStep> steps_;
};

}  // namespace

std::vector<ScriptStep> ParseKeyScript(std::string_view script) { return Parser(script).Parse(); }

}  // namespace glimpt

#include "terminal/key_decoder.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "display/cp437.h"

namespace glimpt {

namespace {

constexpr char kEsc = '\x1b';
// A control sequence longer than this is no key: it is dropped.
constexpr size_t kLongestSequence = 64;
// A graphics reply (ESC _ G ... ESC \) longer than this is cut off.
constexpr size_t kLongestReply = 4096;

struct Decoded {
  bool need_more = false;         // the bytes end inside a sequence
  size_t length = 0;              // bytes taken
  std::optional<KeyPress> press;  // none for a sequence that is dropped
};

Decoded NeedMore() { return {true, 0, std::nullopt}; }
Decoded Dropped(size_t length) { return {false, length, std::nullopt}; }
Decoded Pressed(size_t length, KeyPress press) { return {false, length, press}; }

KeyPress Named(Key key) { return KeyPress{key}; }

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
void ApplyModifier(int parameter, KeyPress& press) {
  if (parameter < 2) return;
  const int bits = parameter - 1;
  press.shift = press.shift || (bits & 1) != 0;
  press.alt = press.alt || (bits & 2) != 0 || (bits & 8) != 0;
  press.ctrl = press.ctrl || (bits & 4) != 0;
}

// The keys of CSI n ~ (VT220, xterm, rxvt and the Linux console). VT220's
// F13 to F20 are what the Linux console and rxvt send for Shift+F3 to
// Shift+F10 (their Shift+F1 and Shift+F2 are F11 and F12).
std::optional<KeyPress> TildeKey(int code) {
  switch (code) {
    case 1: case 7: return Named(Key::Home);
    case 2: return Named(Key::Insert);
    case 3: return Named(Key::Delete);
    case 4: case 8: return Named(Key::End);
    case 5: return Named(Key::PageUp);
    case 6: return Named(Key::PageDown);
    case 11: case 12: case 13: case 14: case 15: return Named(FunctionKey(code - 10));
    case 17: case 18: case 19: case 20: case 21: return Named(FunctionKey(code - 11));
    case 23: return Named(Key::F11);
    case 24: return Named(Key::F12);
    default: break;
  }
  static constexpr std::pair<int, int> kShifted[] = {{25, 3}, {26, 4}, {28, 5}, {29, 6},
                                                     {31, 7}, {32, 8}, {33, 9}, {34, 10}};
  for (const auto& [sequence_code, n] : kShifted) {
    if (code == sequence_code) return KeyPress{FunctionKey(n), 0, true};
  }
  return std::nullopt;
}

// The key of a final letter shared by CSI and SS3: cursor keys, Home, End, F1 to F4.
std::optional<KeyPress> LetterKey(char final) {
  switch (final) {
    case 'A': return Named(Key::Up);
    case 'B': return Named(Key::Down);
    case 'C': return Named(Key::Right);
    case 'D': return Named(Key::Left);
    case 'H': return Named(Key::Home);
    case 'F': return Named(Key::End);
    case 'P': return Named(Key::F1);
    case 'Q': return Named(Key::F2);
    case 'R': return Named(Key::F3);
    case 'S': return Named(Key::F4);
    default: return std::nullopt;
  }
}

// A key given by its character code (CSI code ; m u, and xterm's
// CSI 27 ; m ; code ~).
std::optional<KeyPress> CodeKey(int code) {
  switch (code) {
    case 13: return Named(Key::Enter);
    case 27: return Named(Key::Escape);
    case 9: return Named(Key::Tab);
    case 8: case 127: return Named(Key::Backspace);
    default: break;
  }
  if (code >= 0x20 && code < 0x7F) return KeyPress{Key::Character, static_cast<char>(code)};
  return std::nullopt;
}

// The parameters of a control sequence: numbers separated by ';' (missing
// ones are -1; sub-parameters after ':' are left out).
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values(1, -1);
  bool in_sub = false;
  for (const char c : text) {
    if (c == ';') {
      values.push_back(-1);
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub) {
      int& v = values.back();
      if (v < 0) v = 0;
      if (v < 100000) v = v * 10 + (c - '0');
    }
  }
  return values;
}

int ParameterAt(const std::vector<int>& values, size_t i) { return i < values.size() ? values[i] : -1; }

// ESC [ ... : xterm, VT220, rxvt and the Linux console.
Decoded DecodeCsi(std::string_view b) {
  if (b.size() < 3) return NeedMore();
  // The Linux console's F1 to F5: ESC [ [ A ... ESC [ [ E.
  if (b[2] == '[') {
    if (b.size() < 4) return NeedMore();
    if (b[3] >= 'A' && b[3] <= 'E') return Pressed(4, Named(FunctionKey(b[3] - 'A' + 1)));
    return Dropped(4);
  }
  // A sequence longer than any key is cut off at the same length however
  // its bytes come.
  size_t i = 2;
  while (i < b.size() && i < kLongestSequence && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
  const std::string_view parameter_text = b.substr(2, i - 2);
  // Replies and reports (ESC [ ? ..., ESC [ < ...) carry a private marker.
  const bool marked = !parameter_text.empty() && parameter_text[0] >= '<';
  // rxvt ends a Shift form with '$', which is otherwise an intermediate byte.
  const bool rxvt_shift = !marked && i < b.size() && b[i] == '$';
  if (!rxvt_shift) {
    while (i < b.size() && i < kLongestSequence && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
  }
  if (i >= kLongestSequence) return Dropped(kLongestSequence);
  if (i >= b.size()) return NeedMore();
  const char final = b[i];
  if (!rxvt_shift && (final < 0x40 || final > 0x7E)) return Dropped(i);  // broken off: the byte is read anew
  const size_t length = i + 1;
  if (marked) return Dropped(length);
  const std::vector<int> p = Parameters(parameter_text);
  std::optional<KeyPress> press;
  int modifier = ParameterAt(p, 1);
  switch (final) {
    case 'Z':
      press = KeyPress{Key::Tab, 0, true};
      break;
    // rxvt's Shift with the cursor keys.
    case 'a': press = KeyPress{Key::Up, 0, true}; break;
    case 'b': press = KeyPress{Key::Down, 0, true}; break;
    case 'c': press = KeyPress{Key::Right, 0, true}; break;
    case 'd': press = KeyPress{Key::Left, 0, true}; break;
    case '~':
    case '$':
    case '^':
    case '@':
      if (ParameterAt(p, 0) == 27 && p.size() >= 3) {
        press = CodeKey(ParameterAt(p, 2));  // xterm's modifyOtherKeys
      } else {
        press = TildeKey(ParameterAt(p, 0));
      }
      if (press && final != '~') {
        // rxvt: '$' Shift, '^' Ctrl, '@' Ctrl+Shift.
        press->shift = press->shift || final != '^';
        press->ctrl = final != '$';
        modifier = -1;
      }
      break;
    case 'u':
      press = CodeKey(ParameterAt(p, 0));
      break;
    default:
      press = LetterKey(final);
      break;
  }
  if (!press) return Dropped(length);
  ApplyModifier(modifier, *press);
  return Pressed(length, *press);
}

// ESC O ... : the application-mode forms (VT100 PF1 to PF4, cursor keys,
// keypad), rxvt's Ctrl with the cursor keys, and ESC O m P, an old form
// with a modifier.
Decoded DecodeSs3(std::string_view b) {
  if (b.size() < 3) return NeedMore();
  size_t i = 2;
  int modifier = -1;
  if (b[i] >= '0' && b[i] <= '9') {
    if (b.size() < 4) return NeedMore();
    modifier = b[i] - '0';
    ++i;
  }
  const char final = b[i];
  const size_t length = i + 1;
  std::optional<KeyPress> press = LetterKey(final);
  if (!press) {
    static constexpr std::string_view kKeypad = "pqrstuvwxyjkmno";
    static constexpr std::string_view kKeypadCharacters = "0123456789*+-./";
    if (final == 'M') {
      press = Named(Key::Enter);
    } else if (final >= 'a' && final <= 'd') {
      static constexpr Key kArrows[] = {Key::Up, Key::Down, Key::Right, Key::Left};
      press = KeyPress{kArrows[final - 'a'], 0, false, true};
    } else if (const size_t at = kKeypad.find(final); at != std::string_view::npos) {
      press = KeyPress{Key::Character, kKeypadCharacters[at]};
    } else if (final == 'X') {
      press = KeyPress{Key::Character, '='};
    }
  }
  if (!press) return Dropped(length);
  ApplyModifier(modifier, *press);
  return Pressed(length, *press);
}

// The length of the UTF-8 character a lead byte starts (0: no lead byte).
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A character typed, in UTF-8 from the start of b.
Decoded DecodeText(std::string_view b) {
  const auto lead = static_cast<unsigned char>(b[0]);
  const size_t n = Utf8Length(lead);
  if (n == 0) return Dropped(1);
  if (b.size() < n) {
    for (size_t k = 1; k < b.size(); ++k) {
      if ((static_cast<unsigned char>(b[k]) & 0xC0) != 0x80) return Dropped(k);
    }
    return NeedMore();
  }
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(b[k]) & 0xC0) != 0x80) return Dropped(k);
  }
  const std::string cp437 = Cp437FromUtf8(b.substr(0, n));
  if (cp437.size() != 1 || static_cast<unsigned char>(cp437[0]) < 0x20) return Dropped(n);
  return Pressed(n, KeyPress{Key::Character, cp437[0]});
}

// A byte below 0x20 or DEL: Enter, Tab, Backspace, Ctrl with a letter.
Decoded DecodeControl(unsigned char c) {
  switch (c) {
    case '\r': return Pressed(1, Named(Key::Enter));
    case '\n': return Pressed(1, KeyPress{Key::Enter, 0, false, true});  // Ctrl+Enter, Ctrl+J
    case '\t': return Pressed(1, Named(Key::Tab));
    case 0x08: case 0x7F: return Pressed(1, Named(Key::Backspace));
    default: break;
  }
  if (c >= 0x01 && c <= 0x1A) return Pressed(1, KeyPress{Key::Character, static_cast<char>('a' + c - 1), false, true});
  return Dropped(1);
}

// Alt with a character: Alt+1 ... Alt+0 are F1 ... F10 and Alt+S is F11.
KeyPress AltWith(KeyPress press) {
  if (press.key == Key::Character && !press.ctrl) {
    const char c = press.character;
    if (c >= '1' && c <= '9') return Named(FunctionKey(c - '0'));
    if (c == '0') return Named(Key::F10);
    if (c == 's' || c == 'S') return Named(Key::F11);
  }
  press.alt = true;
  return press;
}

class Decoding {
 public:
  Decoding(const std::vector<KeySequence>& extra, bool at_end) : extra_(extra), at_end_(at_end) {}

  // The key at the start of b (not empty).
  Decoded At(std::string_view b) const {
    if (const std::optional<Decoded> d = FromExtra(b)) return *d;
    const auto c = static_cast<unsigned char>(b[0]);
    if (c == kEsc) return Escape(b);
    if (c < 0x20 || c == 0x7F) return DecodeControl(c);
    return DecodeText(b);
  }

 private:
  // The terminal's own strings, the longest that begins b; a string that
  // b begins waits for the rest of it.
  std::optional<Decoded> FromExtra(std::string_view b) const {
    const KeySequence* best = nullptr;
    bool longer_possible = false;
    for (const KeySequence& s : extra_) {
      if (s.bytes.empty()) continue;
      if (b.starts_with(s.bytes)) {
        if (!best || s.bytes.size() > best->bytes.size()) best = &s;
      } else if (s.bytes.size() > b.size() && std::string_view(s.bytes).starts_with(b)) {
        longer_possible = true;
      }
    }
    if (longer_possible && !at_end_) return NeedMore();
    if (best) return Pressed(best->bytes.size(), best->press);
    return std::nullopt;
  }

  Decoded Escape(std::string_view b) const {
    if (b.size() == 1) return at_end_ ? Pressed(1, Named(Key::Escape)) : NeedMore();
    const char next = b[1];
    if (next == '[' || next == 'O') {
      const Decoded d = next == '[' ? DecodeCsi(b) : DecodeSs3(b);
      // ESC [ and ESC O alone, once the bytes have stopped, are Alt with the character.
      if (d.need_more && at_end_ && b.size() == 2) return Pressed(2, AltWith(KeyPress{Key::Character, next}));
      if (d.need_more && at_end_) return Dropped(b.size());
      return d;
    }
    // ESC ESC: Alt with a whole sequence (rxvt's Alt+F1 is ESC ESC [ 11 ~);
    // otherwise the first ESC is Esc, so that Esc pressed again and again
    // is so many Escs.
    if (next == kEsc) {
      if (b.size() == 2) return at_end_ ? Pressed(1, Named(Key::Escape)) : NeedMore();
      if (b[2] != '[' && b[2] != 'O') return Pressed(1, Named(Key::Escape));
      Decoded d = Escape(b.substr(1));
      if (d.need_more) return d;
      d.length += 1;
      if (d.press) d.press = AltWith(*d.press);
      return d;
    }
    if (next == '_') {
      // ESC _ G starts a graphics reply; ESC _ alone is Alt+_.
      if (b.size() == 2 && !at_end_) return NeedMore();
      if (b.size() >= 3 && b[2] == 'G') return GraphicsReply(b);
    }
    // ESC before a key (a character, a control, a string of the terminal's) is Alt.
    Decoded d = At(b.substr(1));
    if (d.need_more) return d;
    d.length += 1;
    if (d.press) d.press = AltWith(*d.press);
    return d;
  }

  // A kitty graphics reply, ESC _ G ... ESC \, is dropped whole.
  Decoded GraphicsReply(std::string_view b) const {
    const std::string_view within = b.substr(0, kLongestReply);
    const size_t end = within.find("\x1b\\", 3);
    if (end != std::string_view::npos) return Dropped(end + 2);
    if (within.size() >= kLongestReply) return Dropped(kLongestReply);
    return at_end_ ? Dropped(b.size()) : NeedMore();
  }

  const std::vector<KeySequence>& extra_;
  bool at_end_;
};

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeySequence> extra) : extra_(std::move(extra)) {}

void KeyDecoder::Feed(std::string_view bytes, std::vector<KeyPress>& presses) {
  pending_.append(bytes);
  const Decoding decoding(extra_, false);
  size_t at = 0;
  while (at < pending_.size()) {
    const Decoded d = decoding.At(std::string_view(pending_).substr(at));
    if (d.need_more) break;
    if (d.press) presses.push_back(*d.press);
    at += d.length;
  }
  pending_.erase(0, at);
}

void KeyDecoder::NoMoreBytes(std::vector<KeyPress>& presses) {
  const Decoding decoding(extra_, true);
  size_t at = 0;
  while (at < pending_.size()) {
    const Decoded d = decoding.At(std::string_view(pending_).substr(at));
    if (d.need_more) break;  // cannot be at the end; kept safe all the same
    if (d.press) presses.push_back(*d.press);
    at += d.length;
  }
  pending_.clear();
}

}  // namespace glimpt

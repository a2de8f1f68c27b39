#include "display/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "display/cp437_table.h"

namespace glimpt {
namespace {

// The code of each character of the table, sorted by character for a binary
// search.
using ReverseEntry = std::pair<char32_t, uint8_t>;

constexpr std::array<ReverseEntry, 256> MakeReverseTable() {
  std::array<ReverseEntry, 256> table{};
  for (int code = 0; code < 256; ++code) {
    table[code] = {kCp437ToUnicode[code], static_cast<uint8_t>(code)};
  }
  std::sort(table.begin(), table.end());
  return table;
}

constexpr std::array<ReverseEntry, 256> kUnicodeToCp437 = MakeReverseTable();

// The code page 437 code of a character, or '?' when the code page lacks it.
uint8_t Cp437OfUnicode(char32_t ch) {
  if (ch < 0x80) return static_cast<uint8_t>(ch);  // ASCII and the control characters pass
  const auto found =
      std::lower_bound(kUnicodeToCp437.begin(), kUnicodeToCp437.end(), ReverseEntry{ch, 0});
  if (found != kUnicodeToCp437.end() && found->first == ch) return found->second;
  return '?';
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    // Every character of the table lies in the Basic Multilingual Plane.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// Decodes the UTF-8 sequence at text[pos] and advances pos past it. A
// malformed sequence yields U+FFFD and advances past its longest valid
// prefix (at least one byte), so a bad byte never swallows good text after it.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  constexpr char32_t kBad = 0xFFFD;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos++);
  if (lead < 0x80) return lead;

  int length = 0;
  char32_t ch = 0;
  // The valid range of the second byte narrows for some leads: it rules out
  // overlong forms, surrogates and characters above U+10FFFF.
  uint8_t second_low = 0x80;
  uint8_t second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return kBad;  // a stray continuation byte or a lead that is never valid
  }

  for (int i = 1; i < length; ++i) {
    if (pos >= text.size()) return kBad;
    const uint8_t next = byte(pos);
    const uint8_t low = i == 1 ? second_low : 0x80;
    const uint8_t high = i == 1 ? second_high : 0xBF;
    if (next < low || next > high) return kBad;
    ch = (ch << 6) | (next & 0x3F);
    ++pos;
  }
  return ch;
}

}  // namespace

char32_t UnicodeOfCp437(uint8_t code) { return code == 0 ? U' ' : kCp437ToUnicode[code]; }

std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char byte : cp437) AppendUtf8(out, UnicodeOfCp437(static_cast<uint8_t>(byte)));
  return out;
}

std::string Cp437FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    out += static_cast<char>(Cp437OfUnicode(DecodeUtf8(utf8, pos)));
  }
  return out;
}

}  // namespace glimpt

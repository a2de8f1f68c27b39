/*
 * Turns a page's query into RunOptions by way of the option table. The raw text is cut at '&' and
 * '=' first; each piece then goes from percent escapes to bytes, and from bytes to well-formed
 * UTF-8. In that order an escaped %26 or %3D stays part of its value, and a character spread over
 * several escapes is whole before it is checked.
 */
#include "app/page_query.h"

#include <cstdint>

#include "app/option_reader.h"
#include "app/option_table.h"

namespace glimpt {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The percent-decoding of text, with '+' a blank first.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Tested on the raw character, so %2B comes out as a real '+', not a blank.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // For %4B this is 4 * 16 + 11 = 75, the letter K.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// bytes as UTF-8, each ill-formed sequence (its longest valid beginning)
// replaced by U+FFFD, as the Encoding Standard's UTF-8 decoder does.
std::string ValidUtf8(std::string_view bytes) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int needed = 0;
    // The range allowed for the next byte. Only the first one after the lead can be narrower,
    // which keeps out overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead <= 0x7F) {
      out += bytes[i++];
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t end = i + 1;
    for (int seen = 0; seen < needed; ++seen, ++end) {
      if (end >= bytes.size()) break;
      const auto next = static_cast<unsigned char>(bytes[end]);
      if (next < lower || next > upper) break;
      lower = 0x80;
      upper = 0xBF;
    }
    // E2 82 41 needs two bytes after the lead but stops at 41: the length is 2, not 3, so one
    // U+FFFD goes out and 41 is read again as 'A'.
    if (end - i == static_cast<size_t>(needed) + 1) {
      out.append(bytes.substr(i, end - i));
    } else {
      // The byte that broke the sequence starts the next one.
      out += kReplacement;
    }
    i = end;
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> QueryParameters(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::vector<std::pair<std::string, std::string>> parameters;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Without the npos case, amp + 1 would wrap to 0 and the last pair would be read for ever.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    // Only the first '=' divides: a=b=c is the name a with the value b=c.
    const size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    parameters.emplace_back(ValidUtf8(PercentDecoded(name)), ValidUtf8(PercentDecoded(value)));
  }
  return parameters;
}

RunOptions ReadPageQuery(std::string_view query) {
  OptionReader reader;
  std::vector<std::string> ignored;
  for (const auto& [name, value] : QueryParameters(query)) {
    if (const OptionSpec* option = FindOption(name, Door::Web)) {
      reader.Take(*option, value);
    } else {
      ignored.push_back(name);
    }
  }
  RunOptions options = reader.Finish();
  options.ignored = std::move(ignored);
  return options;
}

}  // namespace glimpt

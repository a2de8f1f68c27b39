// The page's query on any text, as a shared link may carry it: the pairs
// are valid UTF-8, decoding them again after escaping every byte gives the
// same pairs, and the options are read or refused with a message naming
// the option, never anything else.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/page_query.h"

namespace {

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead <= 0x7F) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < lower || next > upper) return false;
      lower = 0x80;
      upper = 0xBF;
    }
    i += length;
  }
  return true;
}

std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  const auto pairs = glimpt::QueryParameters(query);
  std::string again;
  for (const auto& [name, value] : pairs) {
    if (!IsUtf8(name) || !IsUtf8(value)) std::abort();
    if (!again.empty()) again += '&';
    again += Escaped(name) + "=" + Escaped(value);
  }
  if (glimpt::QueryParameters(again) != pairs) std::abort();
  try {
    glimpt::ReadPageQuery(query);
  } catch (const glimpt::UsageError& e) {
    if (!std::string_view(e.what()).starts_with("--")) std::abort();
  }
  return 0;
}

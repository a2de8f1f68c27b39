/*
 * Formats text and reals as trace fields; a quoted text stays on one line, because line feeds and
 * other control bytes are escaped.
 */
#include "machine/trace_format.h"

#include <cstdio>

namespace glimpt {

std::string TraceQuoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Through a signed char, byte 0xE9 would be formatted as FFFFFFE9.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

std::string TraceReal(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace glimpt

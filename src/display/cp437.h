// Code page 437 <-> Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glimpt {

// The Unicode character that a code page 437 code shows (0 shows as a blank,
// 1 to 31 and 127 as their graphic symbols).
char32_t UnicodeOfCp437(uint8_t code);
// The UTF-8 text of a code page 437 byte string.
std::string Utf8FromCp437(std::string_view cp437);
// The code page 437 bytes of a UTF-8 text; a character that the code page
// lacks becomes '?'.
std::string Cp437FromUtf8(std::string_view utf8);

}  // namespace glimpt

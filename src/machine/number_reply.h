// The reading of numbers: the one decimal syntax that a typed reply to
// ReadNumber and the items of the settings file share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glimpt {

enum class DecimalNumber { Number, NotANumber, Overflow };

// Reads text as one decimal number and nothing else: an optional sign,
// digits with an optional decimal point (at least one digit), and an
// optional exponent (E or D, an optional sign, digits), so "1D3" is 1000.
// A fraction rounds to the nearest integer, an exact half to the even one;
// the value is set only for a Number within -32768 to 32767. No blanks, no
// hexadecimal, no "nan" or "inf". Exact for any length: no floating point,
// so the result never depends on the locale or the platform's strtod.
DecimalNumber ParseDecimalNumber(std::string_view text, int16_t& value);

enum class NumberReply { Accepted, Redo, Overflow };

// A typed reply: one decimal number as ParseDecimalNumber reads it, blanks
// around it allowed; empty reads 0. value is set only when the reply is
// accepted.
NumberReply ParseNumberReply(const std::string& line, int16_t& value);

}  // namespace glimpt

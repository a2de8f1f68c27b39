// The reading of a typed reply to ReadNumber.
#pragma once

#include <cstdint>
#include <string>

namespace glimpt {

enum class NumberReply { Accepted, Redo, Overflow };

// One decimal number, blanks around it allowed (a fraction or exponent
// rounds to the nearest integer, halves to even); empty reads 0. value is
// set only when the reply is accepted.
NumberReply ParseNumberReply(const std::string& line, int16_t& value);

}  // namespace glimpt

#include "machine/number_reply.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "display/display.h"

namespace glimpt {

NumberReply ParseNumberReply(const std::string& line, int16_t& value) {
  size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) {
    value = 0;
    return NumberReply::Accepted;
  }
  const size_t end = line.find_last_not_of(' ') + 1;
  std::string text = line.substr(begin, end - begin);
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return NumberReply::Redo;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    text[i] = 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent_digits;
    if (exponent_digits == 0) return NumberReply::Redo;
  }
  if (i != text.size()) return NumberReply::Redo;
  const double number = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(number) || number < -32768.5 || number > 32767.5) return NumberReply::Overflow;
  const int64_t rounded = NearestPixel(number);
  if (rounded < -32768 || rounded > 32767) return NumberReply::Overflow;
  value = static_cast<int16_t>(rounded);
  return NumberReply::Accepted;
}

}  // namespace glimpt

#include "machine/number_reply.h"

namespace glimpt {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a rounded-off fraction stands against one half.
enum class Half { Below, Exactly, Above };

}  // namespace

DecimalNumber ParseDecimalNumber(std::string_view text, int16_t& value) {
  size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t int_begin = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view int_digits = text.substr(int_begin, i - int_begin);
  std::string_view frac_digits;
  if (i < text.size() && text[i] == '.') {
    const size_t frac_begin = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    frac_digits = text.substr(frac_begin, i - frac_begin);
  }
  if (int_digits.empty() && frac_digits.empty()) return DecimalNumber::NotANumber;
  // The exponent, pinned far beyond anything that can matter for 16 bits.
  constexpr int64_t kExponentPin = int64_t{1} << 40;
  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    const bool exponent_negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t exponent_begin = i;
    while (i < text.size() && IsDigit(text[i])) {
      if (exponent < kExponentPin) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == exponent_begin) return DecimalNumber::NotANumber;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return DecimalNumber::NotANumber;

  // The digits d1 d2 ... dn (integer and fraction digits together, leading
  // zeros dropped) with the decimal point after `point` of them: the value
  // is 0.d1d2...dn x 10^point.
  auto digit_at = [&](size_t k) { return k < int_digits.size() ? int_digits[k] : frac_digits[k - int_digits.size()]; };
  const size_t count = int_digits.size() + frac_digits.size();
  size_t first = 0;
  while (first < count && digit_at(first) == '0') ++first;
  int64_t point = static_cast<int64_t>(int_digits.size()) - static_cast<int64_t>(first) + exponent;
  int64_t whole = 0;
  Half half = Half::Below;
  if (first < count) {
    // Six or more whole digits (the first not zero) are beyond any 16-bit value.
    if (point > 5) return DecimalNumber::Overflow;
    size_t k = first;
    for (int64_t d = 0; d < point; ++d, ++k) whole = whole * 10 + (k < count ? digit_at(k) - '0' : 0);
    // The first fraction digit is d(point+1): a zero when point is below 0.
    if (point >= 0 && k < count) {
      const char lead = digit_at(k);
      if (lead > '5') {
        half = Half::Above;
      } else if (lead == '5') {
        half = Half::Exactly;
        for (size_t rest = k + 1; rest < count; ++rest) {
          if (digit_at(rest) != '0') {
            half = Half::Above;
            break;
          }
        }
      }
    }
  }
  if (half == Half::Above || (half == Half::Exactly && whole % 2 == 1)) ++whole;
  const int64_t signed_value = negative ? -whole : whole;
  if (signed_value < -32768 || signed_value > 32767) return DecimalNumber::Overflow;
  value = static_cast<int16_t>(signed_value);
  return DecimalNumber::Number;
}

NumberReply ParseNumberReply(const std::string& line, int16_t& value) {
  const size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) {
    value = 0;
    return NumberReply::Accepted;
  }
  const size_t end = line.find_last_not_of(' ') + 1;
  switch (ParseDecimalNumber(std::string_view(line).substr(begin, end - begin), value)) {
    case DecimalNumber::Number: return NumberReply::Accepted;
    case DecimalNumber::Overflow: return NumberReply::Overflow;
    case DecimalNumber::NotANumber: break;
  }
  return NumberReply::Redo;
}

}  // namespace glimpt

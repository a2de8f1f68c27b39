#include "app/value_readers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace glimpt {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for digits, an optional fraction and an optional exponent, and
// nothing else: what strtod would read beyond this (signs, blanks,
// hexadecimal, "nan", "inf") is not a value a person means.
bool IsPlainDecimal(std::string_view text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i > start;
  };
  const bool whole = digits();
  bool fraction = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (!whole && !fraction) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<double> DecimalIn(std::string_view text, double low, double high) {
  if (!IsPlainDecimal(text)) return std::nullopt;
  // strtod on the checked text, as not every standard library the program
  // is built with has the floating-point from_chars. The program never sets
  // a locale, so the decimal point is '.'.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  if (!std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<int> WholeNumberIn(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> EffectKeyOf(std::string_view text) {
  if (text.size() < 2 || (text[0] != 'F' && text[0] != 'f') || text[1] == '0' || text[1] == '-') return std::nullopt;
  return WholeNumberIn(text.substr(1), 1, 10);
}

std::optional<bool> SwitchOf(std::string_view text) {
  if (text.empty() || text == "1" || text == "true" || text == "yes" || text == "on") return true;
  if (text == "0" || text == "false" || text == "no" || text == "off") return false;
  return std::nullopt;
}

}  // namespace glimpt

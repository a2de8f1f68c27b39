// The readers of option values: plain decimal numbers only (no
// hexadecimal, no octal, no "nan" or "inf", no signs or blanks around
// them), whole numbers, effect keys and switches. A reader returns nullopt
// for a text it does not take; the caller says why.
#pragma once

#include <optional>
#include <string_view>

namespace glimpt {

// A decimal number, with an optional fraction and exponent ("2", "0.5",
// ".5", "1e3"), from low to high.
std::optional<double> DecimalIn(std::string_view text, double low, double high);

// A whole decimal number from low to high; leading zeros are decimal ("010" is 10).
std::optional<int> WholeNumberIn(std::string_view text, int low, int high);

// F1 ... F10 (or f1 ... f10) as 1 ... 10.
std::optional<int> EffectKeyOf(std::string_view text);

// 1, true, yes, on (or nothing) and 0, false, no, off.
std::optional<bool> SwitchOf(std::string_view text);

}  // namespace glimpt

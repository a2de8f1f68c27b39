// The reading of a typed ReadNumber reply: any line is accepted, refused or
// overflows without fault; a refused line leaves the value alone; blanks
// around a reply change nothing; an accepted value typed back in decimal
// reads as itself; a plain decimal integer is accepted exactly when it
// fits 16 bits; the settings file reads the same text as the same value
// (0 for a refusal, "Overflow" alike); and a short decimal gets the value
// that long-double arithmetic, rounding halves to even, gives it.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/failure.h"
#include "machine/number_reply.h"
#include "shell/settings_file.h"

namespace {

// Digits with an optional sign, nothing else.
bool IsPlainInteger(const std::string& line) {
  size_t i = (!line.empty() && (line[0] == '-' || line[0] == '+')) ? 1 : 0;
  if (i == line.size()) return false;
  for (; i < line.size(); ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

// The value of a plain integer, pinned to the int32 range (enough to judge 16 bits).
int64_t PlainValue(const std::string& line) {
  const bool negative = line[0] == '-';
  int64_t value = 0;
  for (size_t i = (line[0] == '-' || line[0] == '+') ? 1 : 0; i < line.size(); ++i) {
    value = value * 10 + (line[i] - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return negative ? -value : value;
}

// A decimal of at most 15 digits and a two-digit exponent (D read as E):
// long double holds it closely enough to judge halves and the 16-bit range.
bool IsShortDecimal(const std::string& line, std::string& as_c) {
  size_t i = 0, digits = 0;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i, ++digits;
  if (i < line.size() && line[i] == '.') {
    ++i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i, ++digits;
  }
  if (digits == 0 || digits > 15) return false;
  as_c = line;
  if (i < line.size() && line[i] != '\0' && std::strchr("eEdD", line[i])) {
    as_c[i] = 'e';
    ++i;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i, ++exponent_digits;
    if (exponent_digits == 0 || exponent_digits > 2) return false;
  }
  return i == line.size();
}

// The reply's verdict on a line as the settings file gives it for the same item.
bool FileReadsAlike(const std::string& line, glimpt::NumberReply reply, int16_t value) {
  glimpt::Settings s{};
  try {
    glimpt::ParseSettingsText("1," + line + ",3", s);
  } catch (const glimpt::Failure& f) {
    return reply == glimpt::NumberReply::Overflow && std::strcmp(f.what(), glimpt::kOverflow) == 0;
  }
  if (s.Delay != 1 || s.ColorSpeed != 3) return false;
  if (reply == glimpt::NumberReply::Accepted) return s.ColorInterval == value;
  return reply == glimpt::NumberReply::Redo && s.ColorInterval == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  constexpr int16_t kUntouched = 12345;
  int16_t value = kUntouched;
  const glimpt::NumberReply reply = glimpt::ParseNumberReply(line, value);
  if (reply != glimpt::NumberReply::Accepted && value != kUntouched) std::abort();

  int16_t padded_value = kUntouched;
  const glimpt::NumberReply padded = glimpt::ParseNumberReply("  " + line + " ", padded_value);
  if (padded != reply || (reply == glimpt::NumberReply::Accepted && padded_value != value)) std::abort();

  if (reply == glimpt::NumberReply::Accepted) {
    int16_t typed_back = 0;
    if (glimpt::ParseNumberReply(std::to_string(value), typed_back) != glimpt::NumberReply::Accepted ||
        typed_back != value) {
      std::abort();
    }
  }

  // An item of the file holds no blanks or separators.
  if (!line.empty() && line.find_first_of(" \t\r\n,\x1a") == std::string::npos) {
    if (!FileReadsAlike(line, reply, value)) std::abort();
  }

  std::string as_c;
  if (IsShortDecimal(line, as_c)) {
    const long double exact = std::strtold(as_c.c_str(), nullptr);
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(exact);
    const bool fits = rounded >= INT16_MIN && rounded <= INT16_MAX;
    if (fits != (reply == glimpt::NumberReply::Accepted)) std::abort();
    if (fits && value != static_cast<int16_t>(rounded)) std::abort();
    if (!fits && reply != glimpt::NumberReply::Overflow) std::abort();
  }

  if (IsPlainInteger(line)) {
    const int64_t expected = PlainValue(line);
    const bool fits = expected >= INT16_MIN && expected <= INT16_MAX;
    if (fits != (reply == glimpt::NumberReply::Accepted)) std::abort();
    if (!fits && reply != glimpt::NumberReply::Overflow) std::abort();
    if (fits && value != expected) std::abort();
  }
  return 0;
}

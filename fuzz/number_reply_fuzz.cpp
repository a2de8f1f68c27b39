// The reading of a typed ReadNumber reply: any line is accepted, refused or
// overflows without fault; a refused line leaves the value alone; blanks
// around a reply change nothing; an accepted value typed back in decimal
// reads as itself; and a plain decimal integer is accepted exactly when it
// fits 16 bits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/number_reply.h"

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

  if (IsPlainInteger(line)) {
    const int64_t expected = PlainValue(line);
    const bool fits = expected >= INT16_MIN && expected <= INT16_MAX;
    if (fits != (reply == glimpt::NumberReply::Accepted)) std::abort();
    if (!fits && reply != glimpt::NumberReply::Overflow) std::abort();
    if (fits && value != expected) std::abort();
  }
  return 0;
}

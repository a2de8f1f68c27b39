// The time-of-day clock: the time at start plus the virtual time elapsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimpt {

inline constexpr int64_t kHundredthsPerDay = 24LL * 3600 * 100;

// Hundredths of a second since midnight of a "HH:MM:SS[.hh]" text.
std::optional<int64_t> ParseClockText(std::string_view text);
// hours * 3600 + minutes * 60 + seconds + hundredths / 100, in single precision.
float SecondsOfHundredths(int64_t hundredths_since_midnight);
// "HH:MM:SS" rounded to the nearest second; the hour is not wrapped, so the
// last half second before midnight reads 24:00:00.
std::string TimeTextOfHundredths(int64_t hundredths_since_midnight);

}  // namespace glimpt

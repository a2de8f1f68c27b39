/*
 * Keeps a 24-bit linear congruential state that seeding partly replaces and each draw advances,
 * and rounds reals to 16-bit integers.
 */
#include "machine/random.h"

#include <cmath>
#include <cstring>

#include "display/failure.h"

namespace glimpt {

void RandomGenerator::Randomize(double seed) {
  // memcpy, not std::bit_cast, which not every toolchain of the core has.
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  std::memcpy(&bits, &seed, sizeof bits);
  // Only the upper 32 bits of the double count, folded to 16 by exclusive or: 1.0 gives 0x3FF0.
  const uint32_t mixed = static_cast<uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF);
  state_ = (mixed << 8) | (state_ & 0xFF);
}

float RandomGenerator::Next() {
  const uint32_t s_lo = state_ & 0xFFFF;
  const uint32_t s_hi = (state_ >> 16) & 0xFF;
  const uint32_t p = s_lo * 17405u;
  const uint32_t lo = p & 0xFFFF;
  const uint32_t hi = p >> 16;
  const uint32_t t = lo + 40643u;
  const uint32_t new_lo = t & 0xFFFF;
  const uint32_t carry = t >> 16;
  // Adding the low product word again stands in for the multiplier's upper part, so the step
  // equals state * 16598013 + 12820163 modulo 2^24.
  const uint32_t new_hi = (hi + s_hi * 17405u + lo + 195u + carry) & 0xFF;
  state_ = (new_hi << 16) | new_lo;
  return static_cast<float>(state_) / 16777216.0f;
}

int16_t RoundToInt(double x) {
  if (std::isnan(x) || x < -32768.5 || x > 32767.5) throw Failure(kOverflow);
  const double lower = std::floor(x);
  const double fraction = x - lower;
  double r = lower;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0)) r += 1;
  // Still needed after the first test: 32767.5 passes that one but rounds to the even 32768, while
  // -32768.5 becomes a valid -32768.
  if (r < -32768 || r > 32767) throw Failure(kOverflow);
  return static_cast<int16_t>(r);
}

}  // namespace glimpt

// The random-number generator and the two rounding helpers.
#pragma once

#include <cmath>
#include <cstdint>

namespace glimpt {

class RandomGenerator {
 public:
  static constexpr uint32_t kStartState = 327680;

  // Replaces bits 8 to 23 of the state from the seed; bits 0 to 7 stay.
  void Randomize(double seed);
  // Advances the state and returns state / 2^24, in [0, 1).
  float Next();
  uint32_t state() const { return state_; }
  void set_state(uint32_t state) { state_ = state & 0xFFFFFF; }

 private:
  uint32_t state_ = kStartState;
};

// The largest whole number not above x.
inline float Floor(float x) { return std::floor(x); }
// The nearest integer, halves to the even neighbour; a result outside the
// 16-bit range stops the program with "Overflow".
int16_t RoundToInt(double x);

}  // namespace glimpt

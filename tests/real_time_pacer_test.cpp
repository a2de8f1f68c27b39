/*
 * Checks how a pacer ties virtual time to real time: each case takes a fresh pacer, anchors it
 * with one call and compares the result of a second.
 */
#include "runner/real_time_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace glimpt {
namespace {

using std::chrono::milliseconds;
using Clock = RealTimePacer::Clock;

// The pacer counts virtual time in nanoseconds, the case table in milliseconds.
constexpr int64_t kMs = 1'000'000;

TEST(RealTimePacer, WaitsForVirtualTimeAndJumpsOnlyPastTheLagLimit) {
  const Clock::time_point start{};
  struct Case {
    const char* what;
    int64_t virtual_ms;    // asked for, after a start at virtual 1000 ms
    int64_t real_ms;       // real time since the start
    int64_t expected_ms;   // virtual time to go on from
    std::optional<int64_t> wait_until_ms;
  };
  // The first call pairs virtual 1000 ms with real 0, so virtual 1050 is due at real 50. At real
  // 150 it is 100 ms late and still kept; at 151 it gives way to 1000 + 151 = 1151.
  const Case cases[] = {
      {"ahead of real time: wait until it is due", 1050, 20, 1050, 50},
      {"exactly due: no wait", 1050, 50, 1050, std::nullopt},
      {"behind by the limit itself: go on, no jump", 1050, 150, 1050, std::nullopt},
      {"behind by more than the limit: catch up with real time", 1050, 151, 1151, std::nullopt},
      {"far behind (a suspended machine): one jump", 1000, 60'000, 61'000, std::nullopt},
  };
  for (const Case& c : cases) {
    RealTimePacer pacer;
    const RealTimePacer::Step first = pacer.Next(1000 * kMs, start);
    ASSERT_EQ(first.virtual_ns, 1000 * kMs);
    ASSERT_FALSE(first.wait_until);
    const RealTimePacer::Step step = pacer.Next(c.virtual_ms * kMs, start + milliseconds(c.real_ms));
    EXPECT_EQ(step.virtual_ns, c.expected_ms * kMs) << c.what;
    // A mismatch ends the test here, so the dereference below never meets an empty optional.
    ASSERT_EQ(step.wait_until.has_value(), c.wait_until_ms.has_value()) << c.what;
    if (c.wait_until_ms) {
      EXPECT_EQ(*step.wait_until, start + milliseconds(*c.wait_until_ms)) << c.what;
    }
  }
}

}  // namespace
}  // namespace glimpt

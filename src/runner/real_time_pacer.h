// Keeps a window's virtual time in step with a real clock. The window hosts
// share it and differ only in how they wait (a sleep, or a wait that still
// handles the window's messages).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace glimpt {

class RealTimePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // Behind real time by more than this, virtual time jumps instead of racing.
  static constexpr std::chrono::milliseconds kMaxLag{100};

  struct Step {
    int64_t virtual_ns;                          // the time to go on from
    std::optional<Clock::time_point> wait_until;  // when virtual_ns is due, if that is still to come
  };

  // The first call ties virtual_ns to now; later ones say how long to wait
  // for virtual_ns, or, when real time is more than kMaxLag ahead, the
  // virtual time that catches up with it.
  Step Next(int64_t virtual_ns, Clock::time_point now) {
    if (!started_) {
      started_ = true;
      real_origin_ = now;
      virtual_origin_ns_ = virtual_ns;
      return {virtual_ns, std::nullopt};
    }
    const Clock::time_point due = real_origin_ + std::chrono::nanoseconds(virtual_ns - virtual_origin_ns_);
    if (now < due) return {virtual_ns, due};
    const auto behind = now - due;
    if (behind > kMaxLag) return {virtual_ns + std::chrono::duration_cast<std::chrono::nanoseconds>(behind).count(), {}};
    return {virtual_ns, std::nullopt};
  }

 private:
  bool started_ = false;
  Clock::time_point real_origin_;
  int64_t virtual_origin_ns_ = 0;
};

}  // namespace glimpt

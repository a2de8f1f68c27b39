/*
 * Whole periods pick the key: time 150, period 60, position 9 give F2, phase 30.
 */
#include "runner/saver_rotation.h"

namespace glimpt {

CycleStart SaverCycleStart(int64_t time_ns, int64_t period_ns, int screen_position) {
  const int64_t turn = time_ns / period_ns;
  return {static_cast<int>((turn + screen_position) % 10) + 1, time_ns % period_ns};
}

}  // namespace glimpt

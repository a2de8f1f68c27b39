#include "runner/cycle_host.h"

namespace glimpt {

void CycleHost::TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) {
  ForwardingHost::TakeInput(virtual_ns, display, presses);
  if (virtual_ns < next_end_ns_) return;
  presses.push_back(KeyPress{Key::Escape});
  // One press however many turns a stalled host skipped; the next end is
  // the end of the turn now running, as the shell expects.
  next_end_ns_ = ((virtual_ns + phase_ns_) / period_ns_ + 1) * period_ns_ - phase_ns_;
}

}  // namespace glimpt

/*
 * Passes each request for input to the script player, with time and display.
 */
#include "runner/headless_host.h"

namespace glimpt {

void HeadlessHost::TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) {
  player_.AtFrameBoundary(virtual_ns, display, presses);
}

}  // namespace glimpt

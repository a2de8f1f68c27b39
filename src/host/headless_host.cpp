#include "host/headless_host.h"

namespace glimpt {

void HeadlessHost::TakeInput(int64_t virtual_ns, std::vector<KeyPress>& presses) {
  // The machine presents before it takes input, so the display is known here.
  if (display_) player_.AtFrameBoundary(virtual_ns, *display_, presses);
}

}  // namespace glimpt

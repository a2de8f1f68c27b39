#include <cstdio>
#include <string>

#include "machine/machine.h"

namespace glimpt {

void Machine::ShowFailureReport(const Failure& failure) {
  BeginShutdown();
  const std::string text = failure.what() + std::string(" in module ") + failure.module();
  std::fprintf(stderr, "\n%s\n", text.c_str());
  if (!failure.detail().empty()) std::fprintf(stderr, "glimpt10: %s\n", failure.detail().c_str());
  std::fflush(stderr);
  display_.PrintText("", true);
  display_.PrintText(text, true);
  if (!host_.Interactive()) return;
  display_.PrintText("", true);
  display_.PrintText("Hit any key to return to system", false);
  // A short pause, so that a key already on its way does not dismiss the report.
  const int64_t until = now_ns_ + 500'000'000;
  while (now_ns_ < until && !host_.QuitRequested()) Charge(costs_.poll_key);
  keyboard_.Flush();
  while (!keyboard_.HasKey() && !host_.QuitRequested()) Charge(costs_.poll_key);
  display_.PrintText("", true);
  host_.Present(display_);
}

}  // namespace glimpt

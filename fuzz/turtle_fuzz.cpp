// DrawTurtle command strings on every display mode: each string draws or is
// refused with "Illegal function call" (always, in text mode), the turn
// angle stays within 0 to 360, and no string is expensive however large its
// move counts (the fuzzer's time-out watches that).
//
// Input: one byte for the mode, two 16-bit coordinates for the start point,
// one byte for the drawing colour, then command strings separated by line
// feeds; an empty string clears the screen (which forgets the turn angle).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/failure.h"

namespace {

constexpr std::array<glimpt::DisplayMode, 6> kModes = {
    glimpt::DisplayMode::Text80x25,     glimpt::DisplayMode::Ega320x200x16, glimpt::DisplayMode::Ega640x200x16,
    glimpt::DisplayMode::Ega640x350x16, glimpt::DisplayMode::Vga640x480x16, glimpt::DisplayMode::Vga320x200x256,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const glimpt::DisplayMode mode = kModes[input.ConsumeIntegral<uint8_t>() % kModes.size()];
  const int16_t start_x = input.ConsumeIntegral<int16_t>();
  const int16_t start_y = input.ConsumeIntegral<int16_t>();
  const uint8_t colour = input.ConsumeIntegral<uint8_t>();

  glimpt::Display display;
  display.SetMode(mode);
  const bool graphics = glimpt::IsGraphics(mode);
  if (graphics) display.PlotPoint({start_x, start_y}, colour);

  std::string rest = input.ConsumeRemainingBytesAsString();
  size_t begin = 0;
  while (begin <= rest.size()) {
    size_t end = rest.find('\n', begin);
    if (end == std::string::npos) end = rest.size();
    const std::string commands = rest.substr(begin, end - begin);
    begin = end + 1;
    if (commands.empty() && graphics) {
      display.ClearScreen();
      if (display.turtle_angle()) std::abort();
      continue;
    }
    try {
      const int64_t pixels = display.DrawTurtle(commands);
      if (!graphics || pixels < 0) std::abort();
    } catch (const glimpt::Failure& f) {
      if (std::strcmp(f.what(), glimpt::kIllegalFunctionCall) != 0) std::abort();
      return 0;  // a refusal stops the program; nothing follows it
    }
    if (const auto angle = display.turtle_angle(); angle && (*angle < 0 || *angle > 360)) std::abort();
  }
  return 0;
}

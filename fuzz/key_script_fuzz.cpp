// The key-script parser on any text: it gives steps or a KeyScriptError,
// never anything else, and every step it gives is one the players can
// follow: no negative wait, a file name for every dump, a printable
// character for every character key.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runner/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  std::vector<glimpt::ScriptStep> steps;
  try {
    steps = glimpt::ParseKeyScript(script);
  } catch (const glimpt::KeyScriptError& e) {
    if (std::string_view(e.what()).empty()) std::abort();
    return 0;
  }
  // Every character of a script is part of at most one step, so a script
  // never makes more steps than it has characters.
  if (steps.size() > size) std::abort();
  for (const glimpt::ScriptStep& step : steps) {
    switch (step.kind) {
      case glimpt::ScriptStep::Kind::Press: {
        const glimpt::KeyPress& p = step.press;
        if (p.key == glimpt::Key::Character) {
          const auto c = static_cast<unsigned char>(p.character);
          if (c < 0x20 || c > 0x7E) std::abort();
        }
        if (static_cast<int>(p.key) < static_cast<int>(glimpt::Key::Character) ||
            static_cast<int>(p.key) > static_cast<int>(glimpt::Key::Delete)) {
          std::abort();
        }
        break;
      }
      case glimpt::ScriptStep::Kind::WaitTime:
        if (step.wait_ns < 0) std::abort();
        break;
      case glimpt::ScriptStep::Kind::WaitFrames:
        if (step.wait_frames < 0) std::abort();
        break;
      case glimpt::ScriptStep::Kind::Shot:
      case glimpt::ScriptStep::Kind::Text:
      case glimpt::ScriptStep::Kind::RecordStart:
        if (step.file.empty()) std::abort();
        break;
      case glimpt::ScriptStep::Kind::Quit:
      case glimpt::ScriptStep::Kind::RecordStop:
        break;
    }
  }
  return 0;
}

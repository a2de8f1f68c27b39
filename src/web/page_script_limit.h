// The page's bound on a key script's dumps. A shot: or text: step draws
// nothing and ends no frame: each one at a boundary runs on the browser's
// main thread before the next frame (a shot: is a PNG the browser encodes),
// so a link of tens of thousands of them would hold the tab for minutes.
// The page refuses such a script at once, as it refuses a bad parameter.
#pragma once

#include <cstddef>
#include <vector>

#include "runner/key_script.h"

namespace glimpt {

// shot: and text: steps together; far more than any gallery or test takes.
inline constexpr size_t kMaxPageDumpSteps = 1000;

// Throws KeyScriptError, saying how many there are and how many the page
// takes, when script holds more than kMaxPageDumpSteps dumps.
void CheckPageScriptLimit(const std::vector<ScriptStep>& script);

}  // namespace glimpt

// The program: start-up, the menu loop and the exit.
#pragma once

#include <filesystem>

#include "display/machine.h"
#include "shell/settings_file.h"

namespace glimpt {

struct ProgramOptions {
  int effect_key = 0;  // 1..10: run that key's handler at once instead of the menu
  std::filesystem::path settings_file = kSettingsFileName;
};

// Runs the program until it ends; it always ends by throwing ProgramExit
// (or a Failure, which main reports).
void RunProgram(Machine& m, const ProgramOptions& options);

// Ends the program as Enter at the menu does, from wherever it stands (the
// window was closed or the key script ended): text mode, colours 7 on 0, the
// default palette, a cleared screen.
void QuitProgram(Machine& m);

}  // namespace glimpt

// The program: start-up, the menu loop and the exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "machine/machine.h"
#include "shell/settings_file.h"

namespace glimpt {

// Settings given on the command line: each replaces the file's value after
// every load, for this run only. The file gets them only when the settings
// screen saves, and from then on the saved values hold.
struct SettingsOverride {
  std::optional<int16_t> Delay;
  std::optional<int16_t> ColorInterval;
  std::optional<int16_t> ColorSpeed;
};

// The function key of the settings screen.
inline constexpr int kSettingsScreenKey = 11;

struct ProgramOptions {
  // 1..10: run that key's handler at once instead of the menu, and end with
  // it; kSettingsScreenKey: the settings screen so (a screen saver's settings).
  int effect_key = 0;
  std::filesystem::path settings_file = kSettingsFileName;
  // The demo mode, when above 0: the handlers of F1 to F10 (from effect_key,
  // if given) in turn, for ever, with no menu drawn between them. The host
  // ends each effect with a key at the end of its turn (see CycleHost, which
  // must have the same period and phase); an effect that ends before then
  // was ended by the user, and the program ends with it.
  int64_t cycle_ns = 0;
  // How far into its turn the first effect starts (0 to cycle_ns - 1): the
  // turns end at multiples of cycle_ns less this much virtual time.
  int64_t cycle_phase_ns = 0;
  SettingsOverride overrides{};
  // A screen saver (saver mode, the demo mode) nobody watches must not end
  // on a settings file that is missing or unreadable for a moment: a reload
  // after an effect that fails keeps the last good values and says so in
  // one line on standard error. The start still needs the file.
  bool keep_settings_on_reload_failure = false;
  // Said instead of the file's name when the settings file is missing at
  // start, where no other place held one (how to go on).
  std::string missing_settings_hint;
};

// Runs the program until it ends; it always ends by throwing ProgramExit
// (or a Failure, which main reports).
void RunProgram(Machine& m, const ProgramOptions& options);

// Ends the program as Enter at the menu does, from wherever it stands (the
// window was closed or the key script ended): text mode, colours 7 on 0, the
// default palette, a cleared screen.
void QuitProgram(Machine& m);

// Runs the program to its end and returns the process's exit code: 0 after
// Enter at the menu, a window closed or a key script ended (these end as
// Enter does), the code of a ProgramExit, 1 after a Failure, whose report is
// shown first.
int RunToEnd(Machine& m, const ProgramOptions& options);

}  // namespace glimpt

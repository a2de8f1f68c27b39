/*
 * Translates the options into what the shell and the machine take, and into a parsed key script.
 * RunOptions is only read here, so the conversions do not depend on each other's order. The
 * settings folder and the keys file both become paths through PathOfUtf8, and a script that cannot
 * be read or parsed ends in a UsageError.
 */
#include "app/run_options.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "app/program_facts.h"
#include "runner/host_error.h"
#include "runner/keys_file.h"

namespace glimpt {

std::filesystem::path PathOfUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

ProgramOptions ProgramOptionsOf(const RunOptions& options, bool saver_mode) {
  ProgramOptions program;
  program.effect_key = options.effect_key;
  // An empty folder joined with the name leaves the bare name, which is relative to the current
  // directory.
  if (options.settings_dir) program.settings_file = PathOfUtf8(*options.settings_dir) / kSettingsFileName;
  double cycle_minutes = options.cycle_minutes;
  // A saver given neither an effect nor a cycle gets 2 minutes, which the next line makes
  // 120,000,000,000 ns.
  if (saver_mode && cycle_minutes <= 0 && program.effect_key == 0) cycle_minutes = kSaverCycleMinutes;
  program.cycle_ns = std::llround(cycle_minutes * 60e9);
  program.keep_settings_on_reload_failure = saver_mode || program.cycle_ns > 0;
  program.overrides = options.overrides;
  return program;
}

MachineOptions MachineOptionsOf(const RunOptions& options) {
  MachineOptions machine;
  // Tests presence, not value: midnight is 0 and still counts as given.
  if (options.clock_start_hundredths) {
    machine.clock_start_hundredths = *options.clock_start_hundredths;
  } else {
    machine.clock_start_hundredths = options.headless ? kHeadlessClockStart : LocalClockNow();
  }
  machine.speed = options.speed;
  return machine;
}

int64_t LocalClockNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The program reads the time on one thread only.
  const std::tm* local_time = std::localtime(&seconds);
  if (!local_time) return 0;
  // localtime's result lies in storage that a later call may overwrite, hence the copy.
  const std::tm local = *local_time;
  const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
  const int64_t hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
  // 01:02:03.45 gives (62 * 60 + 3) * 100 + 45 = 372345.
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + hundredths % 100;
}

std::vector<ScriptStep> KeyScriptOf(const RunOptions& options) {
  std::string text = options.keys.value_or(std::string());
  // A keys file replaces the text of keys; with neither, an empty script is parsed.
  if (options.keys_file) {
    try {
      text = ReadKeysFile(PathOfUtf8(*options.keys_file));
    } catch (const HostError& e) {
      throw UsageError(e.what());
    }
  }
  try {
    return ParseKeyScript(text);
  } catch (const KeyScriptError& e) {
    throw UsageError(e.what());
  }
}

}  // namespace glimpt

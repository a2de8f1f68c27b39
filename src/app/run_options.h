// What a command line or a page's query asks of the program, once every
// value has been read and checked (see option_table.h), and what it makes
// of that for the shell and the machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "runner/key_script.h"
#include "shell/program.h"

namespace glimpt {

// A bad option, option value or combination of options; what() is the
// message for the user, without the program's name before it. Exit code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunOptions {
  bool help = false;
  bool version = false;

  int effect_key = 0;       // 1..10, 0: the menu
  double cycle_minutes = 0;  // above 0: the demo mode
  double speed = 1.0;
  bool paced = true;         // false for --speed max
  std::optional<int64_t> clock_start_hundredths;  // none: a door's own start (see MachineOptionsOf)

  bool fullscreen = false;
  int scale = 0;  // 0: as large as the desktop comfortably takes
  enum class Renderer { Auto, Software, Gpu } renderer = Renderer::Auto;
  bool fps = false;

  bool root = false;
  std::optional<std::string> window_id;
  bool own_window = false;  // xscreensaver's -window: the default anyway

  bool terminal = false;  // in the terminal the program was started in
  // How the terminal is sent pictures; none: as it supports them.
  enum class TerminalGraphics { Auto, Kitty, Sixel, Symbols };
  std::optional<TerminalGraphics> terminal_graphics;

  bool headless = false;
  std::optional<std::string> keys;
  std::optional<std::string> keys_file;
  std::string trace_file;   // empty: no trace
  std::string record_file;  // empty: no recording of the whole run

  // --settings-dir as given: the settings file there only (empty: the
  // current directory only); none: the file wherever settings_place.h finds it.
  std::optional<std::string> settings_dir;
  SettingsOverride overrides;

  // The page's own: the trace shown in the page, and each picture read back
  // from the canvas and checked (for the tests).
  bool publish_trace = false;
  bool check_canvas = false;
  // The parameters of a page's query that the page does not take.
  std::vector<std::string> ignored;
};

// A path from its UTF-8 text, on every platform (on Windows a narrow path
// would be read in the ANSI code page).
std::filesystem::path PathOfUtf8(const std::string& text);

// The shell's options: saver mode (a screen saver's window) shows the
// effects in turn, kSaverCycleMinutes each, unless told otherwise, and
// keeps its settings when a reload fails, as the demo mode does.
ProgramOptions ProgramOptionsOf(const RunOptions& options, bool saver_mode);

// The machine's options: the clock starts at --clock, else at noon for a
// headless run (the same trace every time), else at the local time of day.
MachineOptions MachineOptionsOf(const RunOptions& options);

// The local time of day now, in hundredths of a second since midnight.
int64_t LocalClockNow();

// The key script of --keys or --keys-file (read through the platform's
// ReadKeysFile); throws UsageError for a script that does not parse or a
// file that cannot be read.
std::vector<ScriptStep> KeyScriptOf(const RunOptions& options);

}  // namespace glimpt

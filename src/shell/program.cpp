#include "shell/program.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "effects/effects.h"
#include "shell/main_menu.h"
#include "shell/settings_screen.h"

namespace glimpt {

namespace {

// What the shell owns for the whole run.
struct Shell {
  Machine& m;
  ProgramOptions options;
  Settings settings;
  PaletteTable palette_table{};
};

// How each handler's frame differs: the four effects of the 320-pixel
// modes need the 80-column text size back; F9 and F11 keep the settings in
// memory instead of reading the file again.
struct HandlerSteps {
  bool set_text_size;
  bool reload_settings;
};

constexpr std::array<HandlerSteps, 12> kHandlerSteps = {{
    {false, false},  // unused
    {true, true},    // F1
    {false, true},   // F2
    {false, true},   // F3
    {true, true},    // F4
    {false, true},   // F5
    {false, true},   // F6
    {false, true},   // F7
    {true, true},    // F8
    {false, false},  // F9
    {true, true},    // F10
    {false, false},  // F11
}};

// Loads the settings file, then puts the command line's values over it.
void LoadShellSettings(Shell& shell) {
  LoadSettings(shell.m, shell.settings, shell.options.settings_file);
  const SettingsOverride& o = shell.options.overrides;
  if (o.Delay) shell.settings.Delay = *o.Delay;
  if (o.ColorInterval) shell.settings.ColorInterval = *o.ColorInterval;
  if (o.ColorSpeed) shell.settings.ColorSpeed = *o.ColorSpeed;
}

// The reload after an effect; see ProgramOptions::keep_settings_on_reload_failure.
void ReloadShellSettings(Shell& shell) {
  if (!shell.options.keep_settings_on_reload_failure) return LoadShellSettings(shell);
  try {
    LoadShellSettings(shell);
  } catch (const Failure& f) {
    const Settings& s = shell.settings;
    std::fprintf(stderr, "glimpt10: %s (%s); keeping the settings %d,%d,%d\n",
                 f.detail().empty() ? shell.options.settings_file.string().c_str() : f.detail().c_str(), f.what(),
                 s.Delay, s.ColorInterval, s.ColorSpeed);
  }
}

void RunEntryOperation(Shell& shell, int key) {
  Machine& m = shell.m;
  Settings& s = shell.settings;
  if (key == 11) {
    SettingsScreen(m, s.Delay, s.ColorInterval, s.ColorSpeed, shell.options.settings_file);
    // It has saved what it showed: from now on the file holds the user's choice.
    shell.options.overrides = {};
    return;
  }
  m.RunEffect([&] {
    switch (key) {
      case 1: ThreeDPillars(m, shell.palette_table); break;
      case 2: FloatingPyramid(m); break;
      case 3: NightMoon(m, s.Delay); break;
      case 4: CrazyCircles(m, s.Delay); break;
      case 5: TimeDisplay(m); break;
      case 6: Trigonometry(m, s.Delay); break;
      case 7: PixelsRUs(m, s.Delay); break;
      case 8: MovingTargets(m, s.Delay); break;
      case 9: SixteenColorPrism(m, s.Delay, s.ColorInterval, s.ColorSpeed); break;
      case 10: PalettePrism(m, shell.palette_table, s.Delay, s.ColorInterval); break;
      default: break;
    }
  });
}

void RunHandler(Shell& shell, int key) {
  Machine& m = shell.m;
  RunEntryOperation(shell, key);
  m.ClearScreen();
  m.SetMode(DisplayMode::Text80x25);
  if (kHandlerSteps[key].set_text_size) m.SetTextSize(80, 25);
  // The demo mode goes straight on to the next effect: a menu drawn between
  // two effects would only flash up, and nobody can choose from it.
  if (shell.options.cycle_ns <= 0) DrawMainMenu(m);
  if (kHandlerSteps[key].reload_settings) ReloadShellSettings(shell);
}

// The demo mode: one effect after another until one ends before its time.
// Turn n (from 0) ends at (n + 1) * cycle_ns - phase_ns of virtual time, and
// the effect of a turn follows from the time, so an effect that overran its
// turn never shifts the ones after it.
void RunCycle(Machine& m, int64_t cycle_ns, int64_t phase_ns, int first_key) {
  for (;;) {
    const int64_t turn = (m.now_ns() + phase_ns) / cycle_ns;
    const int64_t due_ns = (turn + 1) * cycle_ns - phase_ns;
    m.RunKeyHandler(static_cast<int>((first_key - 1 + turn) % 10) + 1);
    if (m.now_ns() < due_ns) return;
  }
}

void ExitToSystem(Machine& m) {
  m.SetColor(7, 0);
  m.ResetPalette();
  m.ClearScreen();
}

}  // namespace

void RunProgram(Machine& m, const ProgramOptions& options) {
  Shell shell{m, options, {}};
  try {
    LoadShellSettings(shell);
  } catch (Failure& f) {
    // Nowhere to be found at start: the report says how to go on.
    if (std::strcmp(f.what(), kFileNotFound) == 0 && !options.missing_settings_hint.empty()) {
      f.set_detail(options.missing_settings_hint);
    }
    throw;
  }
  for (int key = 1; key <= 10; ++key) m.EnableKeyEvent(key);
  for (int key = 1; key <= 10; ++key) m.BindKeyHandler(key, [&shell, key] { RunHandler(shell, key); });
  m.EnableKeyEvent(11);
  m.BindKeyHandler(11, [&shell] { RunHandler(shell, 11); });

  const bool effect_given = options.effect_key >= 1 && options.effect_key <= 10;
  if (options.cycle_ns > 0) {
    RunCycle(m, options.cycle_ns, options.cycle_phase_ns, effect_given ? options.effect_key : 1);
  } else if (effect_given || options.effect_key == kSettingsScreenKey) {
    // The screen-saver use: one effect (or the settings screen) straight away, and the end with it.
    m.RunKeyHandler(options.effect_key);
  } else {
    m.SetMode(DisplayMode::Text80x25);
    m.ClearScreen();
    DrawMainMenu(m);
    for (;;) {
      m.ServiceKeyEvents();
      if (m.PollKeyOrIdle() == "\r") break;
    }
  }
  ExitToSystem(m);
  m.ExitProgram(0);
}

void QuitProgram(Machine& m) {
  m.BeginShutdown();
  // The exit colours need the text mode; an effect may have left a graphics mode.
  m.SetMode(DisplayMode::Text80x25);
  ExitToSystem(m);
}

int RunToEnd(Machine& m, const ProgramOptions& options) {
  try {
    RunProgram(m, options);
    return 0;
  } catch (const ProgramExit& e) {
    if (!e.quit_requested) return e.code;
  } catch (const Failure& f) {
    m.ShowFailureReport(f);
    return 1;
  }
  try {
    QuitProgram(m);
  } catch (const ProgramExit&) {
  } catch (const Failure& f) {
    m.ShowFailureReport(f);
    return 1;
  }
  return 0;
}

}  // namespace glimpt

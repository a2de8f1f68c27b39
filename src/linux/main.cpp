// Glimpt 10: the options, the choice of host, the run of the program and its
// exit code. With no options it is the program as it always was, in a window.
#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/failure.h"
#include "machine/machine.h"
#include "machine/time_of_day.h"
#include "runner/cycle_host.h"
#include "linux/posix_file_store.h"
#include "runner/headless_host.h"
#include "runner/host_error.h"
#include "runner/key_script.h"
#include "runner/keys_file.h"
#include "record/recorder.h"
#include "runner/quit_signals.h"
#include "linux/saver_host.h"
#include "runner/saver_rotation.h"
#include "runner/saver_settings.h"
#include "linux/saver_target.h"
#include "runner/trace_file.h"
#include "linux/window_host.h"
#include "shell/program.h"
#include "terminal/terminal_host.h"
#include "terminal/terminal_session.h"

namespace {

constexpr const char* kVersion = "1.0.0";
constexpr int kExitUsage = 2;
constexpr int64_t kHeadlessClockStart = 12 * 3600 * 100;
// Saver mode without --effect or --cycle shows the effects in turn, this long each.
constexpr double kSaverCycleMinutes = 2;

struct CommandLine {
  bool headless = false;
  bool terminal = false;
  std::string terminal_graphics = "auto";
  std::string keys;
  std::string keys_file;
  std::string clock;
  std::string speed = "1";
  std::string trace;
  std::string record;
  std::string effect;
  bool fullscreen = false;
  int scale = 0;
  std::string renderer = "auto";
  bool root = false;
  bool own_window = false;  // -window: the default, accepted as stock programs accept it
  bool fps = false;
  std::string window_id;
  std::string cycle;
  double cycle_minutes = 0;
  std::string settings_dir;
  glimpt::SettingsOverride overrides;
};

// A bad option value; what() is the message for the user.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Speed {
  double factor = 1.0;
  bool paced = true;
};

// A plain decimal number within [low, high]: no hexadecimal, no octal, no
// "nan" or "inf", no blanks (CLI11's own conversions let all of these by).
std::optional<double> DecimalIn(const std::string& text, double low, double high) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> WholeNumberIn(const std::string& text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

int WholeOption(const std::string& name, const std::string& text, int low, int high) {
  const std::optional<int> value = WholeNumberIn(text, low, high);
  if (!value) {
    throw UsageError(name + ": expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     "; got '" + text + "'");
  }
  return *value;
}

// Slower than a hundredth of the calibrated machine the virtual clock
// crawls and a pause outlasts any wait; faster than a thousandfold it is
// what max is for.
constexpr double kSlowestSpeed = 0.01;
constexpr double kFastestSpeed = 1000;

Speed ParseSpeed(const std::string& text) {
  if (text == "max") return {1.0, false};
  const std::optional<double> factor = DecimalIn(text, kSlowestSpeed, kFastestSpeed);
  if (!factor) {
    throw UsageError("--speed: expected a factor from 0.01 to 1000 such as 1, 2.5 or 0.5, or max; got '" + text +
                     "'");
  }
  return {*factor, true};
}

// --settings-dir must name a directory that can be searched; the report
// gives the system's own words and the path.
void CheckSettingsDir(const std::string& dir) {
  struct stat st {};
  int error_number = 0;
  if (::stat(dir.c_str(), &st) != 0) {
    error_number = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    error_number = ENOTDIR;
  } else if (::access(dir.c_str(), X_OK) != 0) {
    error_number = errno;
  }
  if (error_number != 0) throw UsageError("--settings-dir " + dir + ": " + std::strerror(error_number));
}

int ParseEffectKey(const std::string& text) {
  if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f')) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size() && n >= 1 && n <= 10 && text[1] != '0') return n;
  }
  throw UsageError("--effect: expected F1 ... F10; got '" + text + "'");
}

// The local time of day now, in hundredths of a second since midnight.
int64_t LocalClockNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
  const int64_t hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + hundredths % 100;
}

glimpt::GraphicsChoice GraphicsChoiceOf(const std::string& name) {
  if (name == "kitty") return glimpt::GraphicsChoice::Kitty;
  if (name == "sixel") return glimpt::GraphicsChoice::Sixel;
  if (name == "symbols") return glimpt::GraphicsChoice::Symbols;
  return glimpt::GraphicsChoice::Auto;
}

int64_t ClockStart(const CommandLine& cl) {
  if (cl.clock.empty()) return cl.headless ? kHeadlessClockStart : LocalClockNow();
  const std::optional<int64_t> parsed = glimpt::ParseClockText(cl.clock);
  if (!parsed) throw UsageError("--clock: expected HH:MM:SS or HH:MM:SS.hh (24-hour); got '" + cl.clock + "'");
  return *parsed;
}

std::vector<glimpt::ScriptStep> LoadScript(const CommandLine& cl) {
  std::string text = cl.keys;
  if (!cl.keys_file.empty()) {
    try {
      text = glimpt::ReadKeysFile(cl.keys_file);
    } catch (const glimpt::HostError& e) {
      throw UsageError(e.what());
    }
  }
  try {
    return glimpt::ParseKeyScript(text);
  } catch (const glimpt::KeyScriptError& e) {
    throw UsageError(e.what());
  }
}

// Saver mode's window, or none; XSCREENSAVER_WINDOW counts only in a window.
std::optional<glimpt::SaverTarget> SaverTargetOf(const CommandLine& cl) {
  if (cl.headless || cl.terminal) return std::nullopt;
  glimpt::SaverRequest request;
  request.root = cl.root;
  if (!cl.window_id.empty()) request.window_id = cl.window_id;
  if (const char* value = std::getenv("XSCREENSAVER_WINDOW")) request.environment_window = value;
  try {
    return glimpt::ChooseSaverTarget(request);
  } catch (const glimpt::SaverTargetError& e) {
    throw UsageError(e.what());
  }
}

glimpt::ProgramOptions ProgramOptionsOf(const CommandLine& cl, bool saver_mode) {
  glimpt::ProgramOptions options;
  options.effect_key = cl.effect.empty() ? 0 : ParseEffectKey(cl.effect);
  if (!cl.settings_dir.empty()) {
    options.settings_file = std::filesystem::path(cl.settings_dir) / glimpt::kSettingsFileName;
  }
  double cycle_minutes = cl.cycle_minutes;
  if (saver_mode && cycle_minutes <= 0 && options.effect_key == 0) cycle_minutes = kSaverCycleMinutes;
  options.cycle_ns = std::llround(cycle_minutes * 60e9);
  options.keep_settings_on_reload_failure = saver_mode || options.cycle_ns > 0;
  options.overrides = cl.overrides;
  return options;
}

// Saver mode's turns: by the time (--clock, else the wall clock) from the
// effect whose turn it is, or from the effect given; a screen the program
// shares with others starts as many turns further on as its position.
void FollowClockRotation(glimpt::ProgramOptions& options, const CommandLine& cl, int position) {
  if (options.effect_key != 0) {
    options.effect_key = (options.effect_key - 1 + position) % 10 + 1;
    return;
  }
  const int64_t time_ns =
      cl.clock.empty()
          ? std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count()
          : ClockStart(cl) * 10'000'000;
  const glimpt::CycleStart start = glimpt::SaverCycleStart(time_ns, options.cycle_ns, position);
  options.effect_key = start.first_key;
  options.cycle_phase_ns = start.phase_ns;
}

void FollowSaverRotation(glimpt::ProgramOptions& options, const CommandLine& cl, const glimpt::SaverTarget& target) {
  FollowClockRotation(options, cl, glimpt::SaverScreenPosition(target));
}

glimpt::RendererChoice RendererOf(const std::string& name) {
  if (name == "software") return glimpt::RendererChoice::Software;
  if (name == "gpu") return glimpt::RendererChoice::Gpu;
  return glimpt::RendererChoice::Auto;
}

int Run(const CommandLine& cl) {
  const std::optional<glimpt::SaverTarget> saver = SaverTargetOf(cl);
  glimpt::ProgramOptions options = ProgramOptionsOf(cl, saver.has_value());
  const Speed speed = ParseSpeed(cl.speed);
  const int64_t clock_start = ClockStart(cl);
  std::vector<glimpt::ScriptStep> script = LoadScript(cl);

  std::unique_ptr<glimpt::TraceFile> trace;
  if (!cl.trace.empty()) trace = std::make_unique<glimpt::TraceFile>(cl.trace);

  // Opened first, so that a path it cannot write to is refused before anything runs.
  std::unique_ptr<glimpt::Recording> recording;
  if (!cl.record.empty()) recording = std::make_unique<glimpt::Recording>(cl.record);

  std::unique_ptr<glimpt::Host> host;
  glimpt::ScriptPlayer* player = nullptr;
  glimpt::PosixFileStore files;
  if (cl.headless) {
    auto headless = std::make_unique<glimpt::HeadlessHost>(std::move(script), files);
    player = &headless->script_player();
    host = std::move(headless);
  } else if (cl.terminal) {
    auto terminal = std::make_unique<glimpt::TerminalHost>(
        glimpt::TerminalOptions{GraphicsChoiceOf(cl.terminal_graphics), speed.paced}, std::move(script), files);
    player = &terminal->script_player();
    host = std::move(terminal);
  } else {
    // Before SDL's handler, which hands X errors on to it.
    if (saver) glimpt::TreatAVanishedWindowAsTheEnd();
    auto window = std::make_unique<glimpt::WindowHost>(
        glimpt::WindowOptions{cl.fullscreen, cl.scale, speed.paced, saver, cl.fps, RendererOf(cl.renderer)},
        std::move(script));
    player = &window->script_player();
    host = std::move(window);
  }
  player->set_recorder_factory(&glimpt::OpenRecording);
  if (recording) player->RecordWholeRun(std::move(recording));
  std::unique_ptr<glimpt::SaverHost> saver_host;
  // In the terminal the turns of --cycle follow the clock as saver mode's
  // do, so that a lock screen started again and again shows each in turn.
  if (cl.terminal && options.cycle_ns > 0) FollowClockRotation(options, cl, 0);
  if (saver) {
    saver_host = std::make_unique<glimpt::SaverHost>(
        *host,
        glimpt::SaverSettingsFallbacks(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                       glimpt::InstalledSettingsDir(), glimpt::kSettingsFileName),
        glimpt::SettingsLine(1000, 20, 5));
    // Now that the window is open, so that the turns end on time.
    if (options.cycle_ns > 0) FollowSaverRotation(options, cl, *saver);
  }
  glimpt::Host& program_host = saver_host ? static_cast<glimpt::Host&>(*saver_host) : *host;
  // The demo mode ends each effect in its turn by a key from the host.
  std::unique_ptr<glimpt::CycleHost> cycle;
  if (options.cycle_ns > 0) {
    cycle = std::make_unique<glimpt::CycleHost>(program_host, options.cycle_ns, options.cycle_phase_ns);
  }

  int code = 1;
  {
    glimpt::Machine m(cycle ? *cycle : program_host, glimpt::MachineOptions{clock_start, speed.factor});
    m.set_trace(trace.get());
    try {
      code = glimpt::RunToEnd(m, options);
    } catch (const std::exception& e) {
      // A host error (a dump that cannot be written) or worse: never success.
      std::fprintf(stderr, "glimpt10: %s\n", e.what());
      code = 1;
    }
  }
  try {
    player->EndRecordings();
  } catch (const glimpt::HostError& e) {
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
    if (code == 0) code = 1;
  }
  if (trace) {
    try {
      trace->Flush();
    } catch (const glimpt::ProgramExit&) {
      // A quit signal ended a write that waited for a reader: the trace is
      // cut short, as the user asked.
    } catch (const glimpt::HostError& e) {
      std::fprintf(stderr, "glimpt10: %s\n", e.what());
      if (code == 0) code = 1;
    }
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  CLI::App app{"Glimpt 10: ten animated screen-saver effects for EGA and VGA displays.\n"
               "Without options it shows its menu in a window; F1 to F10 start an effect,\n"
               "F11 the settings screen, Enter quits. Settings are read from SAVEDELA.Y\n"
               "in the current directory. As a screen saver (--root, --window-id or\n"
               "$XSCREENSAVER_WINDOW) it draws into the saver's window; see glimpt10(6).",
               "glimpt10"};
  app.set_version_flag("--version", std::string("Glimpt 10 version ") + kVersion);
  auto* headless = app.add_flag("--headless", cl.headless, "No window: the virtual display only, input from the key script, no pacing");
  auto* terminal = app.add_flag("--terminal", cl.terminal,
                                "Run in this terminal: text modes as text, graphics as pictures; Alt+1 ... Alt+0 "
                                "also give F1 ... F10 and Alt+S F11, for terminals that keep those keys")
                       ->excludes(headless);
  app.add_option("--terminal-graphics", cl.terminal_graphics,
                 "How --terminal shows graphics: auto (what the terminal supports), kitty, sixel or symbols")
      ->type_name("auto|kitty|sixel|symbols")
      ->check(CLI::IsMember({"auto", "kitty", "sixel", "symbols"}))
      ->needs(terminal);
  auto* keys = app.add_option("--keys", cl.keys,
                              "Key script, e.g. \"wait:1s F9 wait:5s shot:prism.png Esc quit\"")
                   ->type_name("SCRIPT");
  auto* keys_file = app.add_option("--keys-file", cl.keys_file, "Read the key script from FILE")->type_name("FILE");
  keys->excludes(keys_file);
  app.add_option("--clock", cl.clock, "Time of day at start (headless default 12:00:00.00)")
      ->type_name("HH:MM:SS[.hh]");
  app.add_option("--speed", cl.speed, "Emulated speed as a factor of the calibrated one; max removes pacing")
      ->type_name("X|max");
  app.add_option("--trace", cl.trace, "Write a trace of every service call to FILE")->type_name("FILE");
  app.add_option("--record", cl.record, "Record what the program shows as an animated WebP (FILE.webp) or GIF (FILE.gif)")
      ->type_name("FILE");
  app.add_option("--effect", cl.effect, "Run one effect straight away, without the menu")->type_name("F1..F10");
  app.add_option("--cycle", cl.cycle, "Run F1 to F10 in turn, for ever, MINUTES each (0.01 to 1440; from --effect, if given)")
      ->type_name("MINUTES");
  auto* fullscreen = app.add_flag("--fullscreen", cl.fullscreen, "Open the window full screen (Alt+Enter toggles)");
  std::string scale_text, delay_text, interval_text, color_speed_text;
  auto* scale = app.add_option("--scale", scale_text, "Window size in multiples of 640 x 480 (1 to 8)")->type_name("N");
  app.add_option("--renderer", cl.renderer,
                 "How the window scales the picture: auto (the GPU where there is one), software or gpu")
      ->type_name("auto|software|gpu")
      ->check(CLI::IsMember({"auto", "software", "gpu"}));
  app.add_option("--settings-dir", cl.settings_dir, "Read and write SAVEDELA.Y in DIR, not in the current directory")
      ->type_name("DIR");
  auto* delay_option =
      app.add_option("--delay", delay_text, "Delay for this run, instead of the file's (1 to 30000)")->type_name("N");
  auto* interval_option =
      app.add_option("--color-interval", interval_text, "ColorInterval for this run (1 to 479)")->type_name("N");
  auto* speed_option =
      app.add_option("--color-speed", color_speed_text, "ColorSpeed for this run (1 to 479)")->type_name("N");
  // Saver mode, by xscreensaver's conventions (-root and -window-id work too).
  auto* root = app.add_flag("--root", cl.root, "Saver mode: draw into $XSCREENSAVER_WINDOW, else the root window");
  auto* window_id = app.add_option("--window-id", cl.window_id, "Saver mode: draw into the X window ID")
                        ->type_name("ID");
  for (CLI::Option* saver_option : {root, window_id}) {
    saver_option->excludes(fullscreen)->excludes(scale)->excludes(headless)->excludes(terminal);
  }
  fullscreen->excludes(terminal);
  scale->excludes(terminal);
  app.add_flag("--window", cl.own_window, "A window of its own (the default; for xscreensaver's -window)");
  app.add_flag("--fps", cl.fps, "Show the frames per second in a corner of the picture")->excludes(headless)->excludes(terminal);
  app.footer(
      "Key script tokens: F1..F12 Enter Esc Tab Backspace Space Up Down Left Right Home End\n"
      "PgUp PgDn Ins Del, a single character, Shift+/Ctrl+/Alt+ before a key, \"text\" typed\n"
      "character by character, wait:2s wait:250ms wait:10f, shot:FILE.png, text:FILE.txt,\n"
      "record:FILE.webp (or .gif) ... record:stop, quit.");
  try {
    const std::vector<std::string> arguments = glimpt::WithDoubleDashSaverOptions(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& a : arguments) pointers.push_back(a.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  glimpt::InstallQuitSignals();
  try {
    if (*scale) cl.scale = WholeOption("--scale", scale_text, 1, 8);
    if (*delay_option) cl.overrides.Delay = static_cast<int16_t>(WholeOption("--delay", delay_text, 1, 30000));
    if (*interval_option) {
      cl.overrides.ColorInterval = static_cast<int16_t>(WholeOption("--color-interval", interval_text, 1, 479));
    }
    if (*speed_option) {
      cl.overrides.ColorSpeed = static_cast<int16_t>(WholeOption("--color-speed", color_speed_text, 1, 479));
    }
    if (!cl.cycle.empty()) {
      const std::optional<double> minutes = DecimalIn(cl.cycle, 0.01, 1440);
      if (!minutes) throw UsageError("--cycle: expected minutes from 0.01 to 1440 such as 2 or 0.5; got '" + cl.cycle + "'");
      cl.cycle_minutes = *minutes;
    }
    if (!cl.settings_dir.empty()) CheckSettingsDir(cl.settings_dir);
    if (!cl.record.empty() && !glimpt::IsRecordingName(cl.record)) {
      throw UsageError("--record: expected a name ending in .webp or .gif; got '" + cl.record + "'");
    }
    if (cl.terminal) {
      try {
        glimpt::TerminalSession::RequireTerminal();
      } catch (const glimpt::NotATerminal& e) {
        throw UsageError(e.what());
      }
    }
    return Run(cl);
  } catch (const glimpt::ProgramExit& e) {
    // A quit signal while the key script was still being read.
    return e.code;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
    return kExitUsage;
  } catch (const glimpt::HostError& e) {
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
    return 1;
  }
}

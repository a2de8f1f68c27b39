// Glimpt 10 on Windows: one program under two names. glimpt10.exe is the
// program as on Linux (menu, options, headless runner, trace);
// glimpt10.scr follows the screen-saver protocol of Windows (/s, /p, /c).
#include <windows.h>
#include <shlobj.h>

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "display/failure.h"
#include "runner/cycle_host.h"
#include "runner/headless_host.h"
#include "runner/host_error.h"
#include "runner/key_script.h"
#include "runner/quit_signals.h"
#include "runner/saver_rotation.h"
#include "runner/trace_file.h"
#include "machine/machine.h"
#include "machine/time_of_day.h"
#include "shell/program.h"
#include "win/win_file_store.h"
#include "win/win_saver_args.h"
#include "win/win_stderr_copy.h"
#include "win/win_text.h"
#include "win/win_window_host.h"

namespace {

constexpr const char* kVersion = "1.0.0";
constexpr int kExitUsage = 2;
constexpr int64_t kHeadlessClockStart = 12 * 3600 * 100;
// The screen saver shows the effects in turn, this long each, as on Linux.
constexpr double kSaverCycleMinutes = 2;
constexpr char kSeedSettings[] = "1000,20,5\r\n";

struct CommandLine {
  bool headless = false;
  std::string keys;
  std::string keys_file;
  std::string clock;
  std::string speed = "1";
  std::string trace;
  std::string effect;
  bool fullscreen = false;
  int scale = 0;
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

// Paths come in as UTF-8; a narrow std::filesystem::path would read them in
// the ANSI code page.
std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::path(glimpt::WideFromUtf8(utf8)); }

Speed ParseSpeed(const std::string& text) {
  if (text == "max") return {1.0, false};
  double factor = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), factor);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(factor) || factor <= 0 ||
      factor > 1e6) {
    throw UsageError("--speed: expected a positive factor such as 1, 2.5 or 0.5, or max; got '" + text + "'");
  }
  return {factor, true};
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
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return ((t.wHour * 60LL + t.wMinute) * 60 + t.wSecond) * 100 + t.wMilliseconds / 10;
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
    std::ifstream in(PathOf(cl.keys_file), std::ios::binary);
    if (!in) throw UsageError("--keys-file: cannot read " + cl.keys_file + ": " + std::strerror(errno));
    std::ostringstream contents;
    contents << in.rdbuf();
    text = contents.str();
  }
  try {
    return glimpt::ParseKeyScript(text);
  } catch (const glimpt::KeyScriptError& e) {
    throw UsageError(e.what());
  }
}

glimpt::ProgramOptions ProgramOptionsOf(const CommandLine& cl) {
  glimpt::ProgramOptions options;
  options.effect_key = cl.effect.empty() ? 0 : ParseEffectKey(cl.effect);
  if (!cl.settings_dir.empty()) options.settings_file = PathOf(cl.settings_dir) / glimpt::kSettingsFileName;
  options.cycle_ns = std::llround(cl.cycle_minutes * 60e9);
  options.keep_settings_on_reload_failure = options.cycle_ns > 0;
  options.overrides = cl.overrides;
  return options;
}

// Runs the program on host and returns the exit code.
int RunOnHost(glimpt::Host& host, const glimpt::ProgramOptions& options, const glimpt::MachineOptions& machine_options,
              glimpt::TraceFile* trace) {
  // The demo mode ends each effect in its turn by a key from the host.
  std::unique_ptr<glimpt::CycleHost> cycle;
  if (options.cycle_ns > 0) {
    cycle = std::make_unique<glimpt::CycleHost>(host, options.cycle_ns, options.cycle_phase_ns);
  }
  int code = 1;
  {
    glimpt::Machine m(cycle ? *cycle : host, machine_options);
    m.set_trace(trace);
    try {
      code = glimpt::RunToEnd(m, options);
    } catch (const std::exception& e) {
      // A host error (a dump that cannot be written) or worse: never success.
      std::fprintf(stderr, "glimpt10: %s\n", e.what());
      code = 1;
    }
  }
  if (trace) {
    try {
      trace->Flush();
    } catch (const glimpt::HostError& e) {
      std::fprintf(stderr, "glimpt10: %s\n", e.what());
      if (code == 0) code = 1;
    }
  }
  return code;
}

int Run(const CommandLine& cl) {
  const glimpt::ProgramOptions options = ProgramOptionsOf(cl);
  const Speed speed = ParseSpeed(cl.speed);
  const int64_t clock_start = ClockStart(cl);
  std::vector<glimpt::ScriptStep> script = LoadScript(cl);

  std::unique_ptr<glimpt::TraceFile> trace;
  if (!cl.trace.empty()) trace = std::make_unique<glimpt::TraceFile>(PathOf(cl.trace));

  const glimpt::MachineOptions machine_options{clock_start, speed.factor};
  if (cl.headless) {
    glimpt::WinFileStore files;
    glimpt::HeadlessHost host(std::move(script), files);
    return RunOnHost(host, options, machine_options, trace.get());
  }
  // A console of its own (started from Explorer) is of no use beside the window.
  DWORD console_processes[2];
  if (GetConsoleWindow() && GetConsoleProcessList(console_processes, 2) == 1) FreeConsole();
  glimpt::WinWindowOptions window_options;
  window_options.fullscreen = cl.fullscreen;
  window_options.scale = cl.scale;
  window_options.paced = speed.paced;
  glimpt::WinWindowHost host(window_options, std::move(script));
  return RunOnHost(host, options, machine_options, trace.get());
}

// %APPDATA%\Glimpt10\SAVEDELA.Y, the screen saver's settings, made with the
// shipped values on first use.
std::filesystem::path SaverSettingsFile() {
  PWSTR app_data = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &app_data))) {
    CoTaskMemFree(app_data);
    throw glimpt::HostError("the folder for application data (%APPDATA%) is not known");
  }
  const std::filesystem::path folder = std::filesystem::path(app_data) / L"Glimpt10";
  CoTaskMemFree(app_data);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw glimpt::HostError("cannot make " + folder.string() + ": " + ec.message());
  const std::filesystem::path file = folder / glimpt::kSettingsFileName;
  if (!std::filesystem::exists(file, ec)) {
    try {
      glimpt::WinFileStore().Replace(file, kSeedSettings);
    } catch (const glimpt::Failure& f) {
      throw glimpt::HostError("cannot make " + file.string() + ": " + f.what());
    }
  }
  return file;
}

// The screen-saver protocol of glimpt10.scr: /s, /p HWND, /c (or nothing).
int SaverMain(const glimpt::SaverCommand& command) {
  if (command.mode == glimpt::SaverMode::Unknown) {
    std::fprintf(stderr, "glimpt10: unknown option for the screen saver: use /s, /p <window> or /c\n");
    return kExitUsage;
  }
  glimpt::ProgramOptions options;
  options.settings_file = SaverSettingsFile();
  glimpt::WinWindowOptions window_options;
  switch (command.mode) {
    case glimpt::SaverMode::FullScreen:
      window_options.kind = glimpt::WinWindowKind::Saver;
      break;
    case glimpt::SaverMode::Preview:
      window_options.kind = glimpt::WinWindowKind::Preview;
      window_options.parent = reinterpret_cast<HWND>(command.window);
      break;
    default:
      options.effect_key = glimpt::kSettingsScreenKey;
      window_options.parent = reinterpret_cast<HWND>(command.window);  // the owner, if any
      break;
  }
  glimpt::WinWindowHost host(window_options, {});
  if (command.mode != glimpt::SaverMode::Settings) {
    // The effects take their turns by the clock, as in the Linux saver mode,
    // and a settings file missing for a moment does not end the saver.
    options.cycle_ns = std::llround(kSaverCycleMinutes * 60e9);
    options.keep_settings_on_reload_failure = true;
    const int64_t now_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const glimpt::CycleStart start = glimpt::SaverCycleStart(now_ns, options.cycle_ns, 0);
    options.effect_key = start.first_key;
    options.cycle_phase_ns = start.phase_ns;
  }
  return RunOnHost(host, options, glimpt::MachineOptions{LocalClockNow(), 1.0}, nullptr);
}

// The screen saver has no console: when it fails, what it said on standard
// error (its failure report, an error) is shown in a message box, over the
// window that asked for the settings, if any. Not for the preview: a box
// would come up in the settings panel whenever it shows the saver.
int ScreenSaverMain(const std::vector<std::wstring>& arguments) {
  const glimpt::SaverCommand command = glimpt::ParseSaverArguments(arguments);
  glimpt::StderrCopy said;
  int code = 1;
  try {
    code = SaverMain(command);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
  }
  std::string text = said.Finish();
  if (code == 0 || command.mode == glimpt::SaverMode::Preview) return code;
  text.erase(0, text.find_first_not_of("\r\n "));
  text.erase(text.find_last_not_of("\r\n ") + 1);
  if (text.empty()) text = "The screen saver ended with exit code " + std::to_string(code) + ".";
  HWND owner = command.mode == glimpt::SaverMode::Settings ? reinterpret_cast<HWND>(command.window) : nullptr;
  if (owner && !IsWindow(owner)) owner = nullptr;
  MessageBoxW(owner, glimpt::WideFromUtf8(text).c_str(), L"Glimpt 10", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return code;
}

bool NamedAsScreenSaver(const std::wstring& program) {
  std::wstring extension = std::filesystem::path(program).extension().wstring();
  for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
  return extension == L".scr";
}

int ProgramMain(const std::vector<std::string>& arguments) {
  CommandLine cl;
  CLI::App app{"Glimpt 10: ten animated screen-saver effects for EGA and VGA displays.\n"
               "Without options it shows its menu in a window; F1 to F10 start an effect,\n"
               "F11 the settings screen, Enter quits. Settings are read from SAVEDELA.Y\n"
               "in the current folder.",
               "glimpt10"};
  app.set_version_flag("--version", std::string("Glimpt 10 version ") + kVersion);
  app.add_flag("--headless", cl.headless, "No window: the virtual display only, input from the key script, no pacing");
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
  app.add_option("--effect", cl.effect, "Run one effect straight away, without the menu")->type_name("F1..F10");
  app.add_option("--cycle", cl.cycle_minutes, "Run F1 to F10 in turn, for ever, MINUTES each (from --effect, if given)")
      ->type_name("MINUTES")
      ->check(CLI::Range(0.01, 1440.0));
  app.add_flag("--fullscreen", cl.fullscreen, "Open the window full screen (Alt+Enter toggles)");
  app.add_option("--scale", cl.scale, "Window size in multiples of 640 x 480")->type_name("N")->check(CLI::Range(1, 8));
  app.add_option("--settings-dir", cl.settings_dir, "Read and write SAVEDELA.Y in DIR, not in the current folder")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory);
  int delay = 0, color_interval = 0, color_speed = 0;
  auto* delay_option = app.add_option("--delay", delay, "Delay for this run, instead of the file's")
                           ->type_name("N")
                           ->check(CLI::Range(1, 30000));
  auto* interval_option = app.add_option("--color-interval", color_interval, "ColorInterval for this run")
                              ->type_name("N")
                              ->check(CLI::Range(1, 479));
  auto* speed_option = app.add_option("--color-speed", color_speed, "ColorSpeed for this run")
                           ->type_name("N")
                           ->check(CLI::Range(1, 479));
  app.footer(
      "Key script tokens: F1..F12 Enter Esc Tab Backspace Space Up Down Left Right Home End\n"
      "PgUp PgDn Ins Del, a single character, Shift+/Ctrl+/Alt+ before a key, \"text\" typed\n"
      "character by character, wait:2s wait:250ms wait:10f, shot:FILE.png, text:FILE.txt, quit.");
  try {
    std::vector<const char*> pointers;
    for (const std::string& a : arguments) pointers.push_back(a.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  if (*delay_option) cl.overrides.Delay = static_cast<int16_t>(delay);
  if (*interval_option) cl.overrides.ColorInterval = static_cast<int16_t>(color_interval);
  if (*speed_option) cl.overrides.ColorSpeed = static_cast<int16_t>(color_speed);
  glimpt::InstallQuitSignals();
  try {
    return Run(cl);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
    return kExitUsage;
  } catch (const glimpt::HostError& e) {
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // DPI awareness (per monitor) and the UTF-8 code page come from the
  // manifest (packaging/windows/glimpt10.manifest).
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  if (length > 0 && length < MAX_PATH && NamedAsScreenSaver(module)) {
    return ScreenSaverMain(std::vector<std::wstring>(argv + 1, argv + argc));
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(glimpt::Utf8FromWide(argv[i]));
  return ProgramMain(arguments);
}

// Glimpt 10: the options, the choice of host, the run of the program and its
// exit code. With no options it is the program as it always was, in a window.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "display/failure.h"
#include "display/machine.h"
#include "display/time_of_day.h"
#include "host/headless_host.h"
#include "host/host_error.h"
#include "host/key_script.h"
#include "host/trace_file.h"
#include "host/window_host.h"
#include "shell/program.h"

namespace {

constexpr const char* kVersion = "1.0.0";
// Exit code for a command line that cannot be used, kept apart from 1, which stands for a failure
// during the run.
constexpr int kExitUsage = 2;
// Noon, 4320000 hundredths since midnight. A fixed start keeps the emulated clock of a headless
// run independent of the real time of day.
constexpr int64_t kHeadlessClockStart = 12 * 3600 * 100;

// The option values as CLI11 stores them. An empty string means the option was not given; the
// texts are checked later, by the parse functions that Run calls.
struct CommandLine {
  bool headless = false;
  std::string keys;
  std::string keys_file;
  std::string clock;
  // Kept as text because the word max is allowed beside a number.
  std::string speed = "1";
  std::string trace;
  std::string effect;
  bool fullscreen = false;
  // 0 stands for no --scale option, since the range check admits only 1 to 8.
  int scale = 0;
};

// A bad option value; what() is the message for the user.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The factor goes to the machine in both modes; paced reaches only the window host.
struct Speed {
  double factor = 1.0;
  bool paced = true;
};

// Max keeps the emulated speed at 1 and only turns pacing off, so it differs from a large factor,
// which makes the emulated machine itself faster.
Speed ParseSpeed(const std::string& text) {
  if (text == "max") return {1.0, false};
  double factor = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), factor);
  // The whole text must be used up, so "2x" is refused. from_chars also reads "inf" and "nan",
  // which the isfinite test turns away.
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
    // The test of text[1] refuses leading zeros: "F01" would otherwise read as 1. "F11" fails the
    // range and "F1x" leaves a character unread.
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
  // For example, 01:02:03.45 gives (62 * 60 + 3) * 100 + 45 = 372345.
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 100 + hundredths % 100;
}

int64_t ClockStart(const CommandLine& cl) {
  if (cl.clock.empty()) return cl.headless ? kHeadlessClockStart : LocalClockNow();
  const std::optional<int64_t> parsed = glimpt::ParseClockText(cl.clock);
  if (!parsed) throw UsageError("--clock: expected HH:MM:SS or HH:MM:SS.hh (24-hour); got '" + cl.clock + "'");
  return *parsed;
}

// With neither key option given, the empty text is parsed like any other script. A syntax error
// becomes a UsageError, so main ends with the usage exit code.
std::vector<glimpt::ScriptStep> LoadScript(const CommandLine& cl) {
  std::string text = cl.keys;
  if (!cl.keys_file.empty()) {
    std::ifstream in(cl.keys_file, std::ios::binary);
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

// Runs the program to its end and returns the exit code.
int RunToEnd(glimpt::Machine& m, int effect_key) {
  glimpt::ProgramOptions options;
  options.effect_key = effect_key;
  try {
    glimpt::RunProgram(m, options);
    return 0;
  } catch (const glimpt::ProgramExit& e) {
    // A plain exit keeps its own code; a requested quit falls through to the shutdown below.
    if (!e.quit_requested) return e.code;
  } catch (const glimpt::Failure& f) {
    m.ShowFailureReport(f);
    return 1;
  }
  // The window was closed or the key script ended: end as Enter at the menu does.
  try {
    // ProgramExit is caught here too because it does not derive from std::exception, so the
    // handler in Run would miss it. Its code is dropped: a requested quit returns 0 unless a
    // Failure occurs.
    glimpt::QuitProgram(m);
  } catch (const glimpt::ProgramExit&) {
  } catch (const glimpt::Failure& f) {
    m.ShowFailureReport(f);
    return 1;
  }
  return 0;
}

int Run(const CommandLine& cl) {
  // Every option text is parsed before the trace and the host are created, so a bad value ends the
  // run before a window is made.
  const int effect_key = cl.effect.empty() ? 0 : ParseEffectKey(cl.effect);
  const Speed speed = ParseSpeed(cl.speed);
  const int64_t clock_start = ClockStart(cl);
  std::vector<glimpt::ScriptStep> script = LoadScript(cl);

  std::unique_ptr<glimpt::TraceFile> trace;
  if (!cl.trace.empty()) trace = std::make_unique<glimpt::TraceFile>(cl.trace);

  std::unique_ptr<glimpt::Host> host;
  if (cl.headless) {
    host = std::make_unique<glimpt::HeadlessHost>(std::move(script));
  } else {
    host = std::make_unique<glimpt::WindowHost>(
        glimpt::WindowOptions{cl.fullscreen, cl.scale, speed.paced}, std::move(script));
  }

  int code = 1;
  {
    // The machine keeps a reference to the host and a plain pointer to the trace, so both are
    // declared outside this block and outlive it.
    glimpt::Machine m(*host, glimpt::MachineOptions{clock_start, speed.factor});
    // Without --trace this passes null, which the machine takes as tracing off.
    m.set_trace(trace.get());
    try {
      code = RunToEnd(m, effect_key);
    } catch (const std::exception& e) {
      // A host error (a dump that cannot be written) or worse: never success.
      std::fprintf(stderr, "glimpt10: %s\n", e.what());
      code = 1;
    }
  }
  if (trace) {
    try {
      // Flushed explicitly, after the machine is gone, so that a write error can still change the
      // exit code.
      trace->Flush();
    } catch (const glimpt::HostError& e) {
      std::fprintf(stderr, "glimpt10: %s\n", e.what());
      // Only a success is turned into 1; a nonzero code from the program is kept.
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
               "in the current directory.",
               "glimpt10"};
  app.set_version_flag("--version", std::string("Glimpt 10 version ") + kVersion);
  app.add_flag("--headless", cl.headless, "No window: the virtual display only, input from the key script, no pacing");
  auto* keys = app.add_option("--keys", cl.keys,
                              "Key script, e.g. \"wait:1s F9 wait:5s shot:prism.png Esc quit\"")
                   ->type_name("SCRIPT");
  auto* keys_file = app.add_option("--keys-file", cl.keys_file, "Read the key script from FILE")->type_name("FILE");
  // Giving both is a parse error, so LoadScript never has to choose between them.
  keys->excludes(keys_file);
  app.add_option("--clock", cl.clock, "Time of day at start (headless default 12:00:00.00)")
      ->type_name("HH:MM:SS[.hh]");
  app.add_option("--speed", cl.speed, "Emulated speed as a factor of the calibrated one; max removes pacing")
      ->type_name("X|max");
  app.add_option("--trace", cl.trace, "Write a trace of every service call to FILE")->type_name("FILE");
  app.add_option("--effect", cl.effect, "Run one effect straight away, without the menu")->type_name("F1..F10");
  app.add_flag("--fullscreen", cl.fullscreen, "Open the window full screen (Alt+Enter toggles)");
  app.add_option("--scale", cl.scale, "Window size in multiples of 640 x 480")->type_name("N")->check(CLI::Range(1, 8));
  app.footer(
      "Key script tokens: F1..F12 Enter Esc Tab Backspace Space Up Down Left Right Home End\n"
      "PgUp PgDn Ins Del, a single character, Shift+/Ctrl+/Alt+ before a key, \"text\" typed\n"
      "character by character, wait:2s wait:250ms wait:10f, shot:FILE.png, text:FILE.txt, quit.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports --help and --version by throwing; exit prints the text and returns 0 for
    // those, while its various error codes all become kExitUsage.
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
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

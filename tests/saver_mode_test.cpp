// Saver mode and the demo mode: which X window the program draws into, the
// xscreensaver spellings of the options, the effects in turn, and settings
// given on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runner/cycle_host.h"
#include "runner/fps_overlay.h"
#include "linux/saver_host.h"
#include "runner/saver_rotation.h"
#include "runner/saver_settings.h"
#include "linux/saver_target.h"
#include "shell/program.h"
#include "shell_fixture.h"

namespace glimpt {
namespace {

using testing::Char;
using testing::Fn;
using testing::ShellRun;

// An id is accepted only if the whole text is digits, with or without a 0x or 0X prefix, and the
// value lies from 1 to 0xFFFFFFFF. So 4294967296, one past the 32-bit range, gives nothing, and so
// does a sign, a space or a trailing letter.
TEST(WindowId, HexAndDecimalAsScreenSaversPassThem) {
  struct Case {
    const char* text;
    std::optional<uint64_t> id;
  };
  const Case cases[] = {
      {"0x2a00007", 0x2a00007},   {"0X1F", 0x1f},           {"44040199", 44040199}, {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"", std::nullopt},         {"0x", std::nullopt},     {"0", std::nullopt},    {"0x0", std::nullopt},
      {"-5", std::nullopt},       {"+5", std::nullopt},     {"0x-5", std::nullopt}, {"12ab", std::nullopt},
      {"0x1g", std::nullopt},     {" 12", std::nullopt},    {"12 ", std::nullopt},  {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt}, {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWindowId(c.text), c.id) << "'" << c.text << "'";
}

TEST(SaverTarget, WindowIdThenEnvironmentThenRoot) {
  struct Case {
    SaverRequest request;
    std::optional<SaverTarget> expected;
    const char* what;
  };
  // The ids differ between the two sources, so a result shows which one won: with 0x600002 and
  // 0x400001 both given, the target must hold 0x600002. The decimal texts are the same two ids,
  // 4194305 being 0x400001 and 6291458 being 0x600002.
  const Case cases[] = {
      {{}, std::nullopt, "nothing asks for saver mode"},
      {{false, std::nullopt, ""}, std::nullopt, "an empty XSCREENSAVER_WINDOW is no window"},
      {{true, std::nullopt, std::nullopt}, SaverTarget{true, 0}, "--root alone: the root window"},
      {{true, std::nullopt, "0x400001"}, SaverTarget{false, 0x400001}, "--root inside xscreensaver: its window"},
      {{false, std::nullopt, "4194305"}, SaverTarget{false, 4194305}, "XSCREENSAVER_WINDOW alone"},
      {{true, "0x600002", "0x400001"}, SaverTarget{false, 0x600002}, "--window-id before all"},
      {{false, "6291458", std::nullopt}, SaverTarget{false, 6291458}, "--window-id in decimal"},
  };
  for (const Case& c : cases) {
    const std::optional<SaverTarget> got = ChooseSaverTarget(c.request);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->root_window, c.expected->root_window) << c.what;
    EXPECT_EQ(got->window_id, c.expected->window_id) << c.what;
  }
}

TEST(SaverTarget, ABadIdIsAnErrorNamingItsSource) {
  try {
    ChooseSaverTarget({false, "window", std::nullopt});
    ADD_FAILURE() << "no error for --window-id window";
  } catch (const SaverTargetError& e) {
    EXPECT_NE(std::string(e.what()).find("--window-id"), std::string::npos) << e.what();
  }
  try {
    // The root flag is set as well, so a bad id has to throw and must not fall back to the root
    // window.
    ChooseSaverTarget({true, std::nullopt, "0xZZ"});
    ADD_FAILURE() << "no error for XSCREENSAVER_WINDOW=0xZZ";
  } catch (const SaverTargetError& e) {
    EXPECT_NE(std::string(e.what()).find("XSCREENSAVER_WINDOW"), std::string::npos) << e.what();
  }
}

TEST(SaverOptions, SingleDashSpellingsBecomeDoubleDashAndTheUnusedOnesGo) {
  // The first entry is the program name, spelled like an option to show that it is skipped. Of the
  // other 17, -install goes alone, -visual takes its value TrueColor with it, and -visual=default
  // goes as one word, which leaves 14 with the name. -r passes through with its single dash.
  const char* argv[] = {"-root", "-root",   "-window-id", "0x5",     "-window-id=0x6", "--root", "--effect",
                        "F3",    "-r",      "-window",    "-fps",    "-install",       "-visual", "TrueColor",
                        "--fps", "-visual=default", "--delay", "7"};
  const std::vector<std::string> expected = {"-root", "--root",   "--window-id", "0x5",   "--window-id=0x6",
                                             "--root", "--effect", "F3",          "-r",    "--window",
                                             "--fps",  "--fps",    "--delay",     "7"};
  EXPECT_EQ(WithDoubleDashSaverOptions(18, argv), expected) << "the program name (first) stays as it is";
}

TEST(SaverRotation, TheTurnOfTheTimeAndTheScreen) {
  constexpr int64_t kMinute = 60'000'000'000;
  struct Case {
    int64_t time_ns;
    int64_t period_ns;
    int screen;
    CycleStart expected;
  };
  // The key is (time / period + screen) mod 10, plus 1, and the phase is time mod period. At 7.5
  // minutes with turns of 2 minutes, 3 turns are over, so the key is 4 and 1.5 minutes of its turn
  // have passed. Screen 12 after 5 one-minute turns gives 17 mod 10 + 1 = 8.
  const Case cases[] = {
      {0, 2 * kMinute, 0, {1, 0}},                          // the origin: F1 from its start
      {2 * kMinute - 1, 2 * kMinute, 0, {1, 2 * kMinute - 1}},  // the last moment of F1's turn
      {2 * kMinute, 2 * kMinute, 0, {2, 0}},
      {7 * kMinute + 30'000'000'000, 2 * kMinute, 0, {4, kMinute + 30'000'000'000}},
      {19 * kMinute, 2 * kMinute, 0, {10, kMinute}},
      {20 * kMinute, 2 * kMinute, 0, {1, 0}},               // round again
      {0, 2 * kMinute, 1, {2, 0}},                          // screen 1 is a turn ahead
      {19 * kMinute, 2 * kMinute, 1, {1, kMinute}},
      {5 * kMinute, kMinute, 12, {8, 0}},
      // Today, by the wall clock: no overflow, and the same for every start within a turn.
      {1'798'000'000'000'000'000, 10 * kMinute, 0, {(1'798'000'000'000'000'000 / (10 * kMinute)) % 10 + 1,
                                                    1'798'000'000'000'000'000 % (10 * kMinute)}},
  };
  for (const Case& c : cases) {
    const CycleStart got = SaverCycleStart(c.time_ns, c.period_ns, c.screen);
    EXPECT_EQ(got.first_key, c.expected.first_key) << c.time_ns << " screen " << c.screen;
    EXPECT_EQ(got.phase_ns, c.expected.phase_ns) << c.time_ns << " screen " << c.screen;
  }
}

TEST(SaverScreen, TheMonitorHoldingThePoint) {
  // A monitor's left and top edges belong to it, its right and bottom edges do not: x = 1919 is on
  // the first and x = 1920 on the second. The second is 1024 high, so a point at y = 1050 falls
  // under it.
  const std::vector<MonitorRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  EXPECT_EQ(MonitorIndexAt(two, 960, 540), 0);
  EXPECT_EQ(MonitorIndexAt(two, 1919, 1079), 0);
  EXPECT_EQ(MonitorIndexAt(two, 1920, 0), 1);
  EXPECT_EQ(MonitorIndexAt(two, 2560, 512), 1);
  EXPECT_EQ(MonitorIndexAt(two, 2560, 1050), 0) << "below the second monitor: on none";
  EXPECT_EQ(MonitorIndexAt({}, 10, 10), 0) << "no Xinerama";
}

// The whole program in the demo mode, against a test host wrapped as main wraps the window.
struct CycleRun {
  static constexpr int64_t kPeriodNs = 2'000'000'000;  // two virtual seconds per effect

  CycleRun() { m.set_trace(&shell.trace); }
  void Run(ProgramOptions options) {
    options.cycle_ns = kPeriodNs;
    shell.RunOn(m, options);
  }
  // The handlers begun, in order.
  std::vector<std::string> Begun() const {
    std::vector<std::string> out;
    for (const std::string& line : shell.trace.lines) {
      // "Handler " is 8 characters and " begin" is 6, so the name is what is left after 14:
      // "Handler F10 begin" has 17 characters and gives the 3 of F10.
      if (line.starts_with("Handler ") && line.ends_with(" begin")) out.push_back(line.substr(8, line.size() - 14));
    }
    return out;
  }

  ShellRun shell;  // for its directory, settings file and trace; its own machine stays unused
  testing::TestHost& host = shell.host;
  // The order of these members matters, because each is built from one before it: the cycle host
  // wraps the shell's test host, and the machine runs on the cycle host. Moving a declaration up
  // would use a member that is not built yet.
  CycleHost cycle{host, kPeriodNs};
  Machine m{cycle};
  const int& exit_code = shell.exit_code;
  const bool& quit = shell.quit;
  const std::string& failure = shell.failure;
};

TEST(Cycle, NoMenuIsDrawnBetweenTheEffects) {
  CycleRun run;
  run.host.QuitAt(70 * 7);
  run.Run({});
  ASSERT_TRUE(run.quit) << run.failure;
  EXPECT_GE(run.Begun().size(), 3u);
  for (const std::string& line : run.shell.trace.lines) {
    EXPECT_EQ(line.find("Glimpt 10 Screen Saver Program"), std::string::npos) << "the menu was drawn";
  }
}

TEST(Cycle, RunsTheEffectsInTurnAndWrapsAround) {
  CycleRun run;
  run.host.QuitAt(70 * 23);  // 23 virtual seconds: F1 .. F10, F1, and F2 begun
  run.Run({});
  EXPECT_TRUE(run.quit) << run.failure;
  const std::vector<std::string> expected = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F1", "F2"};
  EXPECT_EQ(run.Begun(), expected);
}

TEST(Cycle, StartsAtTheEffectGivenAndEndsWhenTheUserEndsAnEffect) {
  CycleRun run;
  // F9 from 0 to 2 s, F10 from 2 s; a key at 3 s ends F10 before its time.
  run.host.PressAt(70 * 3, Char('x'));
  // A backstop: if the key did not end the program, this quit would, and the check that quit is
  // false would fail.
  run.host.QuitAt(70 * 10);
  ProgramOptions options;
  options.effect_key = 9;
  run.Run(options);
  EXPECT_FALSE(run.quit) << "the program ends by itself, as after --effect";
  EXPECT_EQ(run.exit_code, 0) << run.failure;
  EXPECT_EQ(run.Begun(), (std::vector<std::string>{"F9", "F10"}));
  // F10's turn would last until 4 s, so an end before that shows that the key, not the clock,
  // ended it.
  EXPECT_LT(run.m.now_ns(), 2 * CycleRun::kPeriodNs);
}

// The settings screen waits for a key, but the turn's end comes with
// virtual time: the wrapped host is never told to wait for a key only.
TEST(Cycle, TheWrappedHostPacesOnInTheSettingsScreen) {
  CycleRun run;
  run.host.PressAt(70, KeyPress{Key::F11});
  run.host.QuitAt(70 * 3);
  run.Run({});
  ASSERT_TRUE(run.quit) << run.failure;
  EXPECT_NE(std::find(run.Begun().begin(), run.Begun().end(), "F11"), run.Begun().end());
  for (bool idle : run.host.idle_paces()) ASSERT_FALSE(idle);
}

// Saver mode's start in the middle of a turn: the first turn is what is left of it.
TEST(Cycle, AStartWithinATurnEndsItOnTime) {
  constexpr int64_t kPeriodNs = 2'000'000'000;
  testing::ShellRun shell;
  // The phase is 1.5 s of a 2 s turn, which leaves 0.5 s for the first effect. The options below
  // carry the same period and phase.
  CycleHost cycle{shell.host, kPeriodNs, kPeriodNs * 3 / 4};
  Machine m{cycle};
  m.set_trace(&shell.trace);
  // F4 for half a virtual second, then F5, F6 for two seconds each; F7 begun.
  struct Recorder : TraceSink {
    Machine* m = nullptr;
    TraceSink* next = nullptr;
    std::vector<std::pair<std::string, int64_t>> begun;
    // Stamps each begin line with the machine's virtual time and passes all lines on, so the
    // shell's trace is still filled.
    void WriteLine(const std::string& line) override {
      if (line.starts_with("Handler ") && line.ends_with(" begin")) begun.emplace_back(line, m->now_ns());
      next->WriteLine(line);
    }
  } recorder;
  // Both pointers must be set before the machine gets this sink, since WriteLine uses them
  // unchecked.
  recorder.m = &m;
  recorder.next = &shell.trace;
  m.set_trace(&recorder);
  shell.host.QuitAt(70 * 5);
  ProgramOptions options;
  options.effect_key = 4;
  options.cycle_ns = kPeriodNs;
  options.cycle_phase_ns = kPeriodNs * 3 / 4;
  shell.RunOn(m, options);
  ASSERT_TRUE(shell.quit) << shell.failure;
  ASSERT_EQ(recorder.begun.size(), 4u);
  const char* keys[] = {"F4", "F5", "F6", "F7"};
  for (size_t i = 0; i < recorder.begun.size(); ++i) {
    EXPECT_EQ(recorder.begun[i].first, std::string("Handler ") + keys[i] + " begin");
    // Each turn begins once its effect has seen the Esc: a little after the turn's start.
    const int64_t start = i == 0 ? 0 : static_cast<int64_t>(i) * kPeriodNs - kPeriodNs * 3 / 4;
    // The starts are 0, 0.5, 2.5 and 4.5 s: i full turns less the 1.5 s already over, with the
    // first held at 0. Each has 0.5 s of slack measured against the schedule of the whole run, so
    // lateness may not add up from turn to turn.
    EXPECT_GE(recorder.begun[i].second, start) << keys[i];
    EXPECT_LT(recorder.begun[i].second, start + kPeriodNs / 4) << keys[i];
  }
}

// Saver mode's settings: the file found, else the shipped values; never written.
TEST(SaverSettings, TheFileElseTheShippedValues) {
  testing::ShellRun files("", false);
  const std::filesystem::path asked = files.dir() / "asked" / "SAVEDELA.Y";
  std::filesystem::create_directories(asked.parent_path());
  PosixFileStore posix;
  SaverSettingsStore store(posix, SettingsLine(1000, 20, 5));
  EXPECT_EQ(store.Read(asked), "1000,20,5\r\n") << "no file";
  std::ofstream(asked, std::ios::binary) << "9,10,11\r\n";
  EXPECT_EQ(store.Read(asked), "9,10,11\r\n");
  // A file that is there but cannot be read is an error, not a reason to take the shipped values.
  std::filesystem::remove(asked);
  std::filesystem::create_directory(asked);
  EXPECT_THROW(store.Read(asked), Failure);
  EXPECT_THROW(store.Replace(asked, "1,1,1\r\n"), Failure);
  EXPECT_EQ(files.ReadSettings(), "") << "nothing written";
}

// The whole program started in saver mode with no settings file at all.
TEST(SaverSettings, TheProgramStartsAndReloadsWithoutAFileAndWritesNone) {
  testing::ShellRun run("", false);
  SaverHost saver(run.host, SettingsLine(1000, 20, 5));
  CycleHost cycle{saver, 1'000'000'000};
  Machine m{cycle};
  m.set_trace(&run.trace);
  run.host.QuitAt(70 * 3);
  ProgramOptions options;
  options.cycle_ns = 1'000'000'000;
  run.RunOn(m, options);
  EXPECT_TRUE(run.quit) << run.failure;
  const auto loads = std::count(run.trace.lines.begin(), run.trace.lines.end(), "LoadSettings 1000 20 5");
  EXPECT_GE(loads, 3) << "at the start and after F1 and F2";
  EXPECT_TRUE(std::filesystem::is_empty(run.dir())) << "saver mode wrote a file";
}

TEST(FpsOverlay, TheRateOfTheLastSecondInTheBottomLeftCorner) {
  // The stride is 10 pixels wider than the picture, so drawing past the right edge lands in
  // padding that the loop below checks.
  constexpr int kWidth = 320, kHeight = 240, kStride = 330;
  std::vector<uint32_t> pixels(static_cast<size_t>(kStride) * kHeight, 0x00123456);
  FpsOverlay fps;
  const auto t0 = FpsOverlay::Clock::time_point{} + std::chrono::hours(1);
  EXPECT_FALSE(fps.Due(t0)) << "nothing drawn yet";
  // 26 draws 40 ms apart run from 0 to 1000 ms; the 25 intervals in that second give 25.0.
  for (int i = 0; i <= 25; ++i) {
    fps.DrawOnto(pixels.data(), kWidth, kHeight, kStride, t0 + std::chrono::milliseconds(40 * i));
  }
  EXPECT_EQ(fps.text(), "FPS: 25.0");
  EXPECT_FALSE(fps.Due(t0 + std::chrono::milliseconds(1500)));
  EXPECT_TRUE(fps.Due(t0 + std::chrono::milliseconds(2000))) << "a second after the rate was worked out";
  // The box: black and white at the bottom left, the picture untouched elsewhere.
  int white = 0, black = 0, other = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kStride; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * kStride + x];
      // "FPS: 25.0" has 9 characters of 8 by 16 pixels; with 8 more each way the box is 80 by 24,
      // so it covers x below 80 and y from 216.
      const bool in_box = x < 9 * 8 + 8 && y >= kHeight - 16 - 8;
      if (!in_box || x >= kWidth) {
        if (p != 0x00123456) ++other;
        continue;
      }
      white += p == 0x00FFFFFF;
      black += p == 0;
    }
  }
  EXPECT_EQ(other, 0) << "drawn outside the box or the picture";
  EXPECT_GT(white, 60) << "the text";
  EXPECT_EQ(white + black, (9 * 8 + 8) * (16 + 8)) << "the box is black and white";
}

TEST(SettingsOverride, ReplacesTheFileForThisRunUntilTheSettingsScreenSaves) {
  ShellRun run("1000,20,5\r\n");
  // Queues one run of Crazy Circles. Keys, Wait and DoAt place events at coming frames; nothing
  // happens until run.Run below plays them.
  const auto crazy_circles = [&run] {
    run.Keys({Fn(4)});
    run.Wait(30);
    run.Keys({Char('x')});  // it ends; the handler reloads the settings
  };
  crazy_circles();
  crazy_circles();
  std::string file_before_save;
  run.host.DoAt(run.next_frame(), [&] { file_before_save = run.ReadSettings(); });
  run.Keys({Fn(11)});
  run.Wait(30);
  run.Keys({Char('\r')});  // leaves the settings screen, which saves what it shows
  run.Wait(30);
  run.host.DoAt(run.next_frame(), [&] { run.WriteSettings("3,20,5\r\n"); });
  run.Wait(2);
  crazy_circles();  // still 7 in memory; the reload after it reads 3
  crazy_circles();
  run.host.QuitAt(run.next_frame() + 2);

  ProgramOptions options;
  // Delay alone is overridden, so the other two values come from the file, which is why the save
  // writes 7 20 5.
  options.overrides.Delay = 7;
  run.Run(options);
  ASSERT_TRUE(run.quit) << run.failure;

  EXPECT_EQ(file_before_save, "1000,20,5\r\n") << "the command line's value is never written by itself";
  EXPECT_NE(std::find(run.trace.lines.begin(), run.trace.lines.end(), "SaveSettings 7 20 5"), run.trace.lines.end())
      << "the settings screen showed and saved the command line's Delay";
  // The pause lengths of each run of Crazy Circles.
  std::vector<std::vector<std::string>> pauses;
  for (const std::string& line : run.trace.lines) {
    // Each F4 begin opens a new list, and a pause line goes into the latest one once, however
    // often it is repeated. The empty check keeps back() from being called when a pause comes
    // before the first F4.
    if (line == "Handler F4 begin") pauses.emplace_back();
    if (line.starts_with("Pause ") && !pauses.empty() &&
        std::find(pauses.back().begin(), pauses.back().end(), line) == pauses.back().end()) {
      pauses.back().push_back(line);
    }
  }
  // The first two lists show that the override outlives a reload; the last shows that it ends with
  // the save.
  const std::vector<std::vector<std::string>> expected = {{"Pause 7"}, {"Pause 7"}, {"Pause 7"}, {"Pause 3"}};
  EXPECT_EQ(pauses, expected) << "7 after every reload until the save; the file's value after it";
}

}  // namespace
}  // namespace glimpt

// Saver mode and the demo mode: which X window the program draws into, the
// xscreensaver spellings of the options, the effects in turn, and settings
// given on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/cycle_host.h"
#include "host/saver_target.h"
#include "shell/program.h"
#include "shell_fixture.h"

namespace glimpt {
namespace {

using testing::Char;
using testing::Fn;
using testing::ShellRun;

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
    ChooseSaverTarget({true, std::nullopt, "0xZZ"});
    ADD_FAILURE() << "no error for XSCREENSAVER_WINDOW=0xZZ";
  } catch (const SaverTargetError& e) {
    EXPECT_NE(std::string(e.what()).find("XSCREENSAVER_WINDOW"), std::string::npos) << e.what();
  }
}

TEST(SaverOptions, SingleDashSpellingsBecomeDoubleDash) {
  const char* argv[] = {"-root", "-root", "-window-id", "0x5", "-window-id=0x6", "--root", "--effect", "F3", "-r"};
  const std::vector<std::string> expected = {"-root",  "--root", "--window-id", "0x5", "--window-id=0x6",
                                             "--root", "--effect", "F3",        "-r"};
  EXPECT_EQ(WithDoubleDashSaverOptions(9, argv), expected) << "the program name (first) stays as it is";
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
      if (line.starts_with("Handler ") && line.ends_with(" begin")) out.push_back(line.substr(8, line.size() - 14));
    }
    return out;
  }

  ShellRun shell;  // for its directory, settings file and trace; its own machine stays unused
  testing::TestHost& host = shell.host;
  CycleHost cycle{host, kPeriodNs};
  Machine m{cycle};
  const int& exit_code = shell.exit_code;
  const bool& quit = shell.quit;
  const std::string& failure = shell.failure;
};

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
  run.host.QuitAt(70 * 10);
  ProgramOptions options;
  options.effect_key = 9;
  run.Run(options);
  EXPECT_FALSE(run.quit) << "the program ends by itself, as after --effect";
  EXPECT_EQ(run.exit_code, 0) << run.failure;
  EXPECT_EQ(run.Begun(), (std::vector<std::string>{"F9", "F10"}));
  EXPECT_LT(run.m.now_ns(), 2 * CycleRun::kPeriodNs);
}

TEST(SettingsOverride, ReplacesTheFileForThisRunUntilTheSettingsScreenSaves) {
  ShellRun run("1000,20,5\r\n");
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
  options.overrides.Delay = 7;
  run.Run(options);
  ASSERT_TRUE(run.quit) << run.failure;

  EXPECT_EQ(file_before_save, "1000,20,5\r\n") << "the command line's value is never written by itself";
  EXPECT_NE(std::find(run.trace.lines.begin(), run.trace.lines.end(), "SaveSettings 7 20 5"), run.trace.lines.end())
      << "the settings screen showed and saved the command line's Delay";
  // The pause lengths of each run of Crazy Circles.
  std::vector<std::vector<std::string>> pauses;
  for (const std::string& line : run.trace.lines) {
    if (line == "Handler F4 begin") pauses.emplace_back();
    if (line.starts_with("Pause ") && !pauses.empty() &&
        std::find(pauses.back().begin(), pauses.back().end(), line) == pauses.back().end()) {
      pauses.back().push_back(line);
    }
  }
  const std::vector<std::vector<std::string>> expected = {{"Pause 7"}, {"Pause 7"}, {"Pause 7"}, {"Pause 3"}};
  EXPECT_EQ(pauses, expected) << "7 after every reload until the save; the file's value after it";
}

}  // namespace
}  // namespace glimpt

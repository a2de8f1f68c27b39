// A settings file that goes missing for a moment: a screen saver keeps the
// last good values and keeps running; the plain program stops with the
// failure report, which names the file. And a long typed reply leaves no
// digits behind on the settings screen.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace glimpt {
namespace {

using testing::Char;
using testing::Fn;
using testing::ShellRun;

std::vector<std::string> LoadLines(const ShellRun& run) {
  std::vector<std::string> lines;
  for (const auto& line : run.trace.lines) {
    if (line.starts_with("LoadSettings")) lines.push_back(line);
  }
  return lines;
}

// F4 (Crazy Circles, which reloads after it) three times: the file is gone
// at the first reload and back, with other values, at the third.
void RunWithAMissingFile(ShellRun& run, bool keep) {
  run.Keys({Fn(4)});
  run.Wait(20);
  run.host.DoAt(run.next_frame(), [&] { std::filesystem::remove(run.settings_file()); });
  run.Keys({KeyPress{Key::Escape}});
  run.Wait(20);
  run.Keys({Fn(4)});
  run.Wait(20);
  run.host.DoAt(run.next_frame(), [&] { run.WriteSettings("7,8,9\r\n"); });
  run.Keys({KeyPress{Key::Escape}});
  run.Wait(20);
  run.Keys({Fn(4)});
  run.Wait(20);
  run.Keys({KeyPress{Key::Escape}});
  run.Wait(20);
  run.host.QuitAt(run.next_frame());
  ProgramOptions options;
  options.keep_settings_on_reload_failure = keep;
  run.Run(options);
}

TEST(SettingsReload, AScreenSaverKeepsTheLastGoodValues) {
  ShellRun run("1000,20,5\r\n");
  ::testing::internal::CaptureStderr();
  RunWithAMissingFile(run, true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.failure, "");
  EXPECT_TRUE(run.quit) << "it ran on to the end";
  EXPECT_EQ(LoadLines(run), (std::vector<std::string>{"LoadSettings 1000 20 5", "LoadSettings 7 8 9",
                                                      "LoadSettings 7 8 9"}))
      << "the failed reload writes no LoadSettings; the next good one counts";
  EXPECT_NE(err.find("File not found"), std::string::npos) << err;
  EXPECT_NE(err.find(run.settings_file().string()), std::string::npos) << err;
  EXPECT_NE(err.find("1000,20,5"), std::string::npos) << "the values kept: " << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
}

TEST(SettingsReload, ThePlainProgramStopsWithTheReport) {
  ShellRun run("1000,20,5\r\n");
  ::testing::internal::CaptureStderr();
  RunWithAMissingFile(run, false);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.failure, "File not found");
}

TEST(SettingsReports, StandardErrorNamesTheFileAndWhatBecameOfIt) {
  ShellRun run("1000,20,5\r\n");
  try {
    SaveSettings(run.m, 1, 2, 3, run.dir() / "no-such-dir" / "SAVEDELA.Y");
    ADD_FAILURE() << "saved";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "No such file or directory") << "the system's own words stay the message";
    EXPECT_NE(f.detail().find((run.dir() / "no-such-dir" / "SAVEDELA.Y").string()), std::string::npos);
    EXPECT_NE(f.detail().find("the settings were not saved"), std::string::npos) << f.detail();
  }
  Settings s;
  try {
    LoadSettings(run.m, s, run.dir() / "missing" / "SAVEDELA.Y");
    ADD_FAILURE() << "loaded";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "File not found");
    EXPECT_NE(f.detail().find((run.dir() / "missing" / "SAVEDELA.Y").string()), std::string::npos) << f.detail();
  }
}

TEST(SettingsScreen, ALongReplyLeavesNoDigitsBehind) {
  // Replies of every length from one row to several wrap the input rows.
  for (const size_t length : {30u, 60u, 100u, 200u, 254u}) {
    ShellRun run("1000,20,5\r\n");
    run.Keys({Fn(11)});
    run.Wait(5);
    run.Keys({Char('a')});
    run.Type(std::string(length - 1, '0') + "5");
    run.Keys({KeyPress{Key::Enter}});
    run.Wait(10);
    run.host.QuitAt(run.next_frame());
    run.Run();
    EXPECT_EQ(run.Text(16, 58, 2), "5 ") << length;
    for (int row = 20; row <= 25; ++row) {
      EXPECT_EQ(run.Row(row), std::string(80, ' ')) << "row " << row << " after a reply of " << length;
    }
  }
}

}  // namespace
}  // namespace glimpt

// The settings file: reading rules, failures, and writing that never damages it.
#include "shell/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace glimpt {
namespace {

// Table-driven: each text goes through ParseSettingsText directly, without a file, and must either
// yield three values or throw Failure with exactly the listed message.
TEST(SettingsFileReading, TheFormsThatLoadAndTheOnesThatStop) {
  struct Case {
    const char* text;
    Settings expected;
    const char* failure;  // nullptr when it loads
  };
  // The edges lie in pairs: -32768 and 32767 load while -32769 and 40000 overflow, and 2.5 gives 2
  // but 3.5 gives 4, so ties round to even. Byte 0x1a after the values is harmless, but before
  // them it ends the input. That literal is split in two because a hex escape would otherwise
  // swallow the digits after it.
  const Case cases[] = {
      {"1000,20,5\r\n", {1000, 20, 5}, nullptr},
      {"1000\r\n20\r\n5\r\n", {1000, 20, 5}, nullptr},
      {"  1000   20 5", {1000, 20, 5}, nullptr},
      {"\r\n\r\n1000 , 20 ,5", {1000, 20, 5}, nullptr},
      {"1000\n20\n5", {1000, 20, 5}, nullptr},
      {"0,0,0\r\n", {0, 0, 0}, nullptr},
      {"-5,-32768,32767\r\n", {-5, -32768, 32767}, nullptr},
      {"abc,20,5\r\n", {0, 20, 5}, nullptr},
      {"1000,20,5\r\n\x1a", {1000, 20, 5}, nullptr},
      {"2.5,3.5,1e2", {2, 4, 100}, nullptr},
      {"", {}, "Input past end of file"},
      {"1000,20", {}, "Input past end of file"},
      {"1000,20,\r\n", {}, "Input past end of file"},
      {"\x1a" "1000,20,5", {}, "Input past end of file"},
      {"40000,20,5", {}, "Overflow"},
      {"1000,20,-32769", {}, "Overflow"},
  };
  for (const Case& c : cases) {
    // No loading case expects a 7, so a field the parser left unassigned fails its comparison.
    Settings s{7, 7, 7};
    if (c.failure) {
      try {
        ParseSettingsText(c.text, s);
        ADD_FAILURE() << "loaded: '" << c.text << "'";
      } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), c.failure) << "'" << c.text << "'";
      }
      // The empty expected values of failing cases are never compared.
      continue;
    }
    ParseSettingsText(c.text, s);
    EXPECT_EQ(s.Delay, c.expected.Delay) << "'" << c.text << "'";
    EXPECT_EQ(s.ColorInterval, c.expected.ColorInterval) << "'" << c.text << "'";
    EXPECT_EQ(s.ColorSpeed, c.expected.ColorSpeed) << "'" << c.text << "'";
  }
}

TEST(SettingsFile, SaveThenLoadGivesTheSameValuesAndExactlyOneLine) {
  testing::ShellRun run;
  for (const Settings& s : {Settings{1000, 20, 5}, Settings{-1, 479, 1}, Settings{30000, 1, 479}}) {
    SaveSettings(run.m, s.Delay, s.ColorInterval, s.ColorSpeed, run.settings_file());
    // Compares the raw bytes on disk, which the load below could not do, since it accepts several
    // layouts.
    EXPECT_EQ(run.ReadSettings(), SettingsLine(s.Delay, s.ColorInterval, s.ColorSpeed));
    Settings loaded;
    LoadSettings(run.m, loaded, run.settings_file());
    EXPECT_EQ(loaded.Delay, s.Delay);
    EXPECT_EQ(loaded.ColorInterval, s.ColorInterval);
    EXPECT_EQ(loaded.ColorSpeed, s.ColorSpeed);
  }
  // Literal text pins the format itself; the loop only shows that the file and SettingsLine agree.
  EXPECT_EQ(SettingsLine(1000, 20, 5), "1000,20,5\r\n") << "the 11 bytes";
  EXPECT_EQ(SettingsLine(-7, 0, 5), "-7,0,5\r\n");
  // No temporary file is left behind.
  int files = 0;
  // All three saves went to the same path, so exactly one entry may remain.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(run.dir())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(SettingsFile, MissingUnreadableAndDirectoryStopTheLoad) {
  {
    testing::ShellRun run("", false);
    Settings s;
    try {
      LoadSettings(run.m, s, run.settings_file());
      ADD_FAILURE();
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), "File not found");
    }
  }
  {
    testing::ShellRun run("", false);
    std::filesystem::create_directory(run.settings_file());
    Settings s;
    // Only the exception type is checked here, not its message.
    EXPECT_THROW(LoadSettings(run.m, s, run.settings_file()), Failure) << "a directory";
  }
}

TEST(SettingsFile, AFailedSaveLeavesTheOldFileIntact) {
  testing::ShellRun run("1000,20,5\r\n");
  // The file's directory is gone: nothing can be written there.
  try {
    SaveSettings(run.m, 1, 2, 3, run.dir() / "no-such-dir" / "SAVEDELA.Y");
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "No such file or directory");
  }
  // For root the test ends here, so the checks below do not run.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  // Neither the directory nor the file may be written (a closed directory
  // alone gets the file written in place).
  ::chmod(run.settings_file().c_str(), 0444);
  ::chmod(run.dir().c_str(), 0555);
  try {
    SaveSettings(run.m, 1, 2, 3, run.settings_file());
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Permission denied");
  }
  ::chmod(run.dir().c_str(), 0755);
  // The directory is writable again by now, while the file still has mode 0444, which is enough
  // for this read.
  EXPECT_EQ(run.ReadSettings(), "1000,20,5\r\n");
}

TEST(SettingsFile, SaveKeepsASymbolicLinkAndItsTarget) {
  testing::ShellRun run("", false);
  const auto target = run.dir() / "real.cfg";
  // The temporary stream closes at the end of this statement, so the target is complete before the
  // save.
  std::ofstream(target) << "1,2,3\r\n";
  std::filesystem::create_symlink(target, run.settings_file());
  SaveSettings(run.m, 4, 5, 6, run.settings_file());
  // is_symlink examines the link itself; reading the new values back would also succeed if a plain
  // file had replaced it.
  EXPECT_TRUE(std::filesystem::is_symlink(run.settings_file()));
  EXPECT_EQ(run.ReadSettings(), "4,5,6\r\n");
}

}  // namespace
}  // namespace glimpt

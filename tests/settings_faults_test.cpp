// Faults of the settings file met by the whole program: files it cannot
// read at start-up, and saves that cannot complete (a full disk, a device
// or a pipe in the file's place). Each stops the program with its failure
// and never damages what was there before.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace glimpt {
namespace {

using testing::Char;
using testing::Fn;
using testing::ShellRun;

// The names in a directory, for "no temporary file was left behind".
std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

// Files may grow to at most `bytes` while it lives, the way a disk with that
// much room left behaves (the write fails with "File too large" instead of
// "No space left on device", through the same path). SIGXFSZ would kill the
// test, so it is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_limit_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_limit_{};
  sighandler_t old_handler_;
};

TEST(SettingsFaults, AFullDiskStopsTheSaveAndKeepsTheOldFile) {
  // No room at all, and room for part of the line (the write stops halfway).
  for (const rlim_t room : {rlim_t{0}, rlim_t{5}}) {
    ShellRun run("1000,20,5\r\n");
    run.Keys({Fn(11)});
    run.Wait(5);
    run.Keys({Char('a')});
    run.Type("250");
    run.Keys({KeyPress{Key::Enter}, KeyPress{Key::Enter}});
    {
      FileSizeLimit limit(room);
      run.Run();
    }
    EXPECT_EQ(run.failure, "File too large") << room << " bytes free";
    EXPECT_EQ(run.ReadSettings(), "1000,20,5\r\n") << room << " bytes free";
    EXPECT_EQ(Names(run.dir()), std::vector<std::string>{"SAVEDELA.Y"}) << room << " bytes free";
  }
}

TEST(SettingsFaults, APipeInTheFilesPlaceIsNeitherReplacedNorWaitedFor) {
  // The file becomes a link to a pipe that nobody reads while the program
  // runs; saving must neither put a plain file in the pipe's place nor block.
  ShellRun run("1000,20,5\r\n");
  const auto pipe = run.dir() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  run.host.DoAt(3, [&] {
    std::filesystem::remove(run.settings_file());
    std::filesystem::create_symlink(pipe, run.settings_file());
  });
  run.Wait(2);
  run.Keys({Fn(11)});
  run.Wait(5);
  run.Keys({KeyPress{Key::Enter}});
  run.Run();
  EXPECT_EQ(run.failure, "No such device or address");
  struct stat st {};
  ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is still a pipe";
  EXPECT_TRUE(std::filesystem::is_symlink(run.settings_file()));
}

// Runs the program on a settings file prepared by make and checks that it
// stops with failure before the menu, creating or removing nothing.
void ExpectStopBeforeTheMenu(const char* what, const std::function<void(ShellRun&)>& make, const char* failure) {
  ShellRun run("", false);
  make(run);
  const auto before = Names(run.dir());
  run.Keys({KeyPress{Key::Enter}});
  run.Run();
  EXPECT_EQ(run.failure, failure) << what;
  EXPECT_EQ(run.exit_code, -1) << what << ": the failure ends the program, not an exit";
  EXPECT_EQ(run.Row(2).find("╔"), std::string::npos) << what << ": no menu was drawn";
  EXPECT_EQ(Names(run.dir()), before) << what << ": nothing created or removed";
}

TEST(SettingsFaults, FilesThatCannotBeReadStopBeforeTheMenu) {
  ExpectStopBeforeTheMenu("missing", [](ShellRun&) {}, "File not found");
  ExpectStopBeforeTheMenu("empty", [](ShellRun& r) { r.WriteSettings(""); }, "Input past end of file");
  ExpectStopBeforeTheMenu(
      "a directory", [](ShellRun& r) { std::filesystem::create_directory(r.settings_file()); }, "Is a directory");
}

TEST(SettingsFaults, AnUnreadableFileStopsBeforeTheMenu) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  ExpectStopBeforeTheMenu(
      "unreadable",
      [](ShellRun& r) {
        r.WriteSettings("1000,20,5\r\n");
        std::filesystem::permissions(r.settings_file(), std::filesystem::perms::none);
      },
      "Permission denied");
}

}  // namespace
}  // namespace glimpt

// The Windows parts that a unit test can reach: the settings store's
// replacement and refusals, the screen saver's command line, and the copy
// of standard error that its message box shows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/failure.h"
#include "test_support.h"
#include "win/win_file_store.h"
#include "win/win_saver_args.h"
#include "win/win_stderr_copy.h"

namespace glimpt {
namespace {

// Runs a file store, an argument parser and a capture of descriptor 2 against the real Windows
// file system and C runtime. The helpers look at the disk independently of the store and in binary
// mode, so `\r\n` is compared byte for byte. Tests that touch the disk work in a temporary folder
// of their own. In the capture tests, standard error is first redirected into a file and the copy
// is then built on top, so the file shows what the copy passed on.
std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Counts the direct entries of the folder, files and subfolders alike, up to the
// default-constructed end iterator.
size_t FileCount(const std::filesystem::path& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(WinFileStore, ReplacesAndCreatesWholeFilesWithNothingLeftBehind) {
  testing::TempDir dir;
  WinFileStore store;
  const auto file = dir / "SAVEDELA.Y";
  store.Replace(file, "1000,20,5\r\n");
  EXPECT_EQ(Contents(file), "1000,20,5\r\n");
  store.Replace(file, "250,20,5\r\n");
  EXPECT_EQ(store.Read(file), "250,20,5\r\n");
  EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST(WinFileStore, AMissingFileIsFileNotFound) {
  testing::TempDir dir;
  WinFileStore store;
  // Windows has separate error codes for a missing file and a missing folder on the way to it;
  // both must end in the same failure.
  for (const auto& file : {dir / "SAVEDELA.Y", dir / "no-folder" / "SAVEDELA.Y"}) {
    try {
      store.Read(file);
      FAIL() << "read a missing file";
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), kFileNotFound);
      EXPECT_EQ(f.module(), "SHELL");
    }
  }
}

TEST(WinFileStore, RefusesReadOnlyFilesFoldersAndMissingFoldersAndKeepsWhatWasThere) {
  testing::TempDir dir;
  WinFileStore store;
  const auto read_only = dir / "SAVEDELA.Y";
  Write(read_only, "1000,20,5\r\n");
  // Fatal if it fails, because without the attribute the refusal below would not be tested.
  ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(store.Replace(read_only, "250,20,5\r\n"), Failure);
  EXPECT_EQ(Contents(read_only), "1000,20,5\r\n");
  // Windows refuses a plain delete of a read-only file, so the attribute is cleared before the
  // folder is cleaned up.
  SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);

  const auto folder = dir / "folder";
  std::filesystem::create_directory(folder);
  EXPECT_THROW(store.Replace(folder, "250,20,5\r\n"), Failure);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_THROW(store.Replace(dir / "no-folder" / "SAVEDELA.Y", "250,20,5\r\n"), Failure);
  // The two entries are SAVEDELA.Y and "folder"; a "no-folder" created by the last call would also
  // raise the count.
  EXPECT_EQ(FileCount(dir.path()), 2u) << "a temporary file was left behind";
}

TEST(WinFileStore, ReadsOnlyTheBeginningOfAHugeFile) {
  testing::TempDir dir;
  const auto file = dir / "SAVEDELA.Y";
  Write(file, std::string(3 << 20, ' '));
  const std::string text = WinFileStore().Read(file);
  // The file holds 3 MiB. Any limit from 1 MiB up to just under 2 MiB passes, so the exact figure
  // can change without touching this test.
  EXPECT_GE(text.size(), 1u << 20);
  EXPECT_LT(text.size(), 2u << 20);
}

TEST(SaverArguments, TheWaysWindowsAndPeopleWriteThem) {
  struct Case {
    // Holds no program name: the switch comes first, and an empty list is a case of its own.
    std::vector<std::wstring> arguments;
    SaverMode mode;
    uintptr_t window;
  };
  // The number may follow a colon or be the next argument. A bad one matters differently by mode:
  // settings still open with window 0, while a preview needs a nonzero window, so a missing,
  // malformed, zero or overflowing number gives Unknown. "/start" shows that a matching first
  // letter is not enough.
  const std::vector<Case> cases = {
      {{}, SaverMode::Settings, 0},
      {{L"/s"}, SaverMode::FullScreen, 0},
      {{L"/S"}, SaverMode::FullScreen, 0},
      {{L"-s"}, SaverMode::FullScreen, 0},
      {{L"/c"}, SaverMode::Settings, 0},
      {{L"/c:4242"}, SaverMode::Settings, 4242},
      {{L"/c", L"77"}, SaverMode::Settings, 77},
      {{L"/c:x"}, SaverMode::Settings, 0},  // no owner, but still the settings
      {{L"/p", L"1234"}, SaverMode::Preview, 1234},
      {{L"/P:99"}, SaverMode::Preview, 99},
      {{L"/p"}, SaverMode::Unknown, 0},
      {{L"/p", L"12x"}, SaverMode::Unknown, 0},
      {{L"/p", L"0"}, SaverMode::Unknown, 0},
      {{L"/p", L"99999999999999999999999"}, SaverMode::Unknown, 0},
      {{L"/x"}, SaverMode::Unknown, 0},
      {{L"/start"}, SaverMode::Unknown, 0},
      {{L"s"}, SaverMode::Unknown, 0},
  };
  for (const Case& c : cases) {
    const SaverCommand command = ParseSaverArguments(c.arguments);
    const std::wstring first = c.arguments.empty() ? L"(none)" : c.arguments[0];
    EXPECT_EQ(command.mode, c.mode) << std::string(first.begin(), first.end());
    EXPECT_EQ(command.window, c.window) << std::string(first.begin(), first.end());
  }
}

// Standard error into a file of the test's own for as long as it lives.
class StderrIntoFile {
 public:
  explicit StderrIntoFile(const std::filesystem::path& file) {
    // Text already buffered belongs to the old target, so it is flushed before descriptor 2
    // changes.
    std::fflush(stderr);
    saved_ = _dup(2);
    // Binary mode keeps "\n" as one byte; text mode would write "\r\n" and break the comparisons
    // with the file.
    const int fd = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(fd, 2);
    // Descriptor 2 now keeps the file open, so the extra descriptor can go.
    _close(fd);
  }
  // Flushes while descriptor 2 still leads to the file, then puts the saved target back, which
  // also closes the file.
  ~StderrIntoFile() {
    std::fflush(stderr);
    _dup2(saved_, 2);
    _close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(StderrCopy, PassesEverythingOnAndKeepsOnlyTheLastBytes) {
  testing::TempDir dir;
  // With N kept bytes, the test writes 14 + N + 20. The last N are N - 20 dots and the 20-byte
  // report, so the early line and 20 dots drop out.
  const std::string filler(StderrCopy::kKeptBytes, '.');
  std::string kept;
  {
    // Declared before the copy and so destroyed after it; the copy must find the file already in
    // place as standard error.
    StderrIntoFile into(dir / "stderr.txt");
    StderrCopy copy;
    std::fprintf(stderr, "an early line\n");
    std::fputs(filler.c_str(), stderr);
    std::fprintf(stderr, "\nthe failure report\n");
    kept = copy.Finish();
  }
  EXPECT_EQ(Contents(dir / "stderr.txt"), "an early line\n" + filler + "\nthe failure report\n");
  EXPECT_EQ(kept.size(), StderrCopy::kKeptBytes);
  EXPECT_EQ(kept.find("an early line"), std::string::npos);
  EXPECT_EQ(kept.substr(kept.size() - 20), "\nthe failure report\n");
}

TEST(StderrCopy, GivesStandardErrorBack) {
  testing::TempDir dir;
  {
    StderrIntoFile into(dir / "stderr.txt");
    StderrCopy first;
    std::fprintf(stderr, "during\n");
    EXPECT_EQ(first.Finish(), "during\n");
    std::fprintf(stderr, "after\n");
    // A second copy takes standard error as the first one left it.
    StderrCopy second;
    std::fprintf(stderr, "again\n");
    EXPECT_EQ(second.Finish(), "again\n");
  }
  // "after" was written between the two copies, so it is in neither result but must still reach
  // the file, once and in order.
  EXPECT_EQ(Contents(dir / "stderr.txt"), "during\nafter\nagain\n");
}

}  // namespace
}  // namespace glimpt

// Where the settings file is read and saved: the rule's order, and the copy
// of the shipped settings made once into the per-user folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings_place.h"
#include "linux/posix_file_store.h"
#include "linux/posix_settings_folders.h"
#include "runner/host_error.h"
#include "shell/settings_file.h"

namespace glimpt {
namespace {

namespace fs = std::filesystem;
using Found = SettingsPlace::Found;

class SettingsPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/settings-place-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    fs::create_directories(root_ / "cwd");
    fs::create_directories(root_ / "share");
    Write(root_ / "share" / kSettingsFileName, "1000,20,5\r\n");
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "cwd");
    search_.user_dir = root_ / "config" / "glimpt10";
    search_.shipped_file = root_ / "share" / kSettingsFileName;
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  SettingsPlace Find() { return FindSettingsFile(search_, folders_, files_); }

  fs::path root_, old_cwd_;
  SettingsSearch search_;
  PosixSettingsFolders folders_;
  PosixFileStore files_;
};

TEST_F(SettingsPlaceTest, TheOrderOfTheRule) {
  // Nothing but the shipped file: it is copied into the per-user folder.
  SettingsPlace place = Find();
  EXPECT_EQ(place.found, Found::CopiedFromShipped);
  EXPECT_EQ(place.file, search_.user_dir / kSettingsFileName);
  EXPECT_EQ(Read(place.file), "1000,20,5\r\n");
  // The user's own file from then on, never copied over.
  Write(place.file, "900,10,2\r\n");
  place = Find();
  EXPECT_EQ(place.found, Found::UserFolder);
  EXPECT_EQ(Read(place.file), "900,10,2\r\n");
  // The current directory's file comes first, even a dangling link (the
  // program's own failure then names it).
  fs::create_symlink("nowhere", kSettingsFileName);
  place = Find();
  EXPECT_EQ(place.found, Found::CurrentDirectory);
  EXPECT_EQ(place.file, fs::path(kSettingsFileName));
  // --settings-dir, even an empty one, is the only place looked at.
  search_.settings_dir = root_ / "elsewhere";
  EXPECT_EQ(Find().file, root_ / "elsewhere" / kSettingsFileName);
  search_.settings_dir = fs::path();
  fs::remove(kSettingsFileName);
  place = Find();
  EXPECT_EQ(place.found, Found::GivenFolder);
  EXPECT_EQ(place.file, fs::path(kSettingsFileName));
}

TEST_F(SettingsPlaceTest, NowhereWithoutAShippedFileOrAUserFolder) {
  search_.shipped_file.clear();
  EXPECT_EQ(Find().found, Found::Nowhere);
  EXPECT_FALSE(fs::exists(search_.user_dir));
  search_.shipped_file = root_ / "share" / "missing";
  EXPECT_EQ(Find().found, Found::Nowhere);
  search_.shipped_file = root_ / "share" / kSettingsFileName;
  search_.user_dir.clear();
  const SettingsPlace place = Find();
  EXPECT_EQ(place.found, Found::Nowhere);
  EXPECT_EQ(place.file, fs::path(kSettingsFileName));
  EXPECT_NE(NoSettingsHint(search_).find("--settings-dir"), std::string::npos);
}

TEST_F(SettingsPlaceTest, ACopyThatCannotBeMadeIsAnError) {
  // A file where the per-user folder's parent should be.
  Write(root_ / "config", "");
  EXPECT_THROW(Find(), HostError);
}

TEST_F(SettingsPlaceTest, MakeOnceNeverReplacesAndLeavesNoTemporary) {
  const fs::path file = search_.user_dir / kSettingsFileName;
  folders_.MakeOnce(file, "1,2,3\r\n");
  folders_.MakeOnce(file, "4,5,6\r\n");
  EXPECT_EQ(Read(file), "1,2,3\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(search_.user_dir)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(UserSettingsFolder, FollowsTheBaseDirectoryRules) {
  EXPECT_EQ(UserSettingsFolder("/x/conf", "/home/u"), fs::path("/x/conf/glimpt10"));
  EXPECT_EQ(UserSettingsFolder("relative", "/home/u"), fs::path("/home/u/.config/glimpt10"));
  EXPECT_EQ(UserSettingsFolder(nullptr, "/home/u"), fs::path("/home/u/.config/glimpt10"));
  EXPECT_EQ(UserSettingsFolder("", ""), fs::path());
  EXPECT_EQ(UserSettingsFolder(nullptr, nullptr), fs::path());
}

}  // namespace
}  // namespace glimpt

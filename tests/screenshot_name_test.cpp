// The names Print Screen saves under: the next free number, never a name
// that anything holds already, a dangling link among them.
#include "runner/screenshot_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace glimpt {
namespace {

TEST(ScreenshotName, TheNextNumberNoFileDirectoryOrLinkHolds) {
  testing::TempDir dir("glimpt-screenshot-name");
  const std::filesystem::path d = dir.path();
  std::ofstream(d / "glimpt10-0001.png") << "taken";
  std::filesystem::create_directory(d / "glimpt10-0002.png");
  // A link to nothing: writing through it would make a file under another name.
  std::filesystem::create_symlink(d / "elsewhere.png", d / "glimpt10-0003.png");
  std::ofstream(d / "glimpt10-0005.png") << "taken";

  int counter = 0;
  EXPECT_EQ(NextScreenshotName(d, counter), d / "glimpt10-0004.png");
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(NextScreenshotName(d, counter), d / "glimpt10-0006.png") << "a taken name after the last is skipped too";

  // Numbers go on past four digits, and an empty folder names the current directory.
  counter = 9999;
  EXPECT_EQ(NextScreenshotName({}, counter), std::filesystem::path("glimpt10-10000.png"));
}

}  // namespace
}  // namespace glimpt

// The window's size: the scale asked for, else 2 where it fits; a scale
// larger than the desktop gives the largest that fits, with a note.
#include <gtest/gtest.h>

#include "runner/window_scale.h"

namespace glimpt {
namespace {

TEST(WindowScale, TheLargestThatFits) {
  struct Case {
    int asked, width, height, scale;
    bool note;
  };
  const Case cases[] = {
      {0, 1600, 900, 1, false},   // 1280 x 960 would not fit under 900 rows
      {0, 1920, 1080, 2, false},
      {0, 0, 0, 1, false},        // the desktop not known
      {2, 1600, 900, 1, true},
      {3, 1600, 1000, 2, true},
      {8, 3840, 2160, 4, true},
      {2, 1280, 960, 2, false},   // exactly fits
      {5, 0, 0, 5, false},        // not known: as asked
      {2, 600, 400, 1, true},     // nothing fits: the smallest
  };
  for (const Case& c : cases) {
    const WindowScale chosen = ChooseWindowScale(c.asked, c.width, c.height);
    EXPECT_EQ(chosen.scale, c.scale) << c.asked << " on " << c.width << " x " << c.height;
    EXPECT_EQ(!chosen.note.empty(), c.note) << c.asked << " on " << c.width << " x " << c.height;
  }
  EXPECT_EQ(ChooseWindowScale(2, 1600, 900).note,
            "--scale 2 makes a window of 1280 x 960, larger than the desktop's 1600 x 900; using --scale 1 (640 x 480)");
}

}  // namespace
}  // namespace glimpt

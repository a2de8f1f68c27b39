// The blinking text cursor while a number is typed: an underline in the
// cell's last two scan lines, on for 8 frames and off for 8 by the virtual
// frame count, and never shown at any other time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/frame.h"
#include "machine/machine.h"
#include "test_host.h"

namespace glimpt {
namespace {

using testing::TestHost;

// What the bottom two scan lines of a cell hold: 'U' when they are a solid
// underline in the colour, '.' when they are blank.
char CursorAt(const Frame& f, int row0, int column0, uint32_t colour) {
  int set = 0;
  for (int line = kTextCellHeight - 2; line < kTextCellHeight; ++line) {
    for (int x = 0; x < kTextCellWidth; ++x) {
      const size_t at = static_cast<size_t>(row0 * kTextCellHeight + line) * f.width + column0 * kTextCellWidth + x;
      set += f.pixels[at] == colour;
    }
  }
  return set == 2 * kTextCellWidth ? 'U' : set == 0 ? '.' : '?';
}

TEST(TextCursor, BlinksWhileANumberIsTypedAndFollowsTheEcho) {
  TestHost host;
  Machine m(host);
  m.SetMode(DisplayMode::Text80x25);
  m.SetColor(14, 1);
  m.ClearScreen();  // every cell yellow on blue: the cursor takes the cell's foreground
  m.Locate(3, 1);
  const uint32_t yellow = XrgbOf(RgbOfDac(m.display().colours()[14]));
  // One letter per frame boundary: the cursor's cell (row 3, after "N? ").
  std::string blink, after_digit;
  for (int64_t frame = 1; frame <= 40; ++frame) {
    host.DoAt(frame, [&, frame] {
      Frame f;
      RenderFrame(m.display(), f);
      (frame <= 32 ? blink : after_digit) += CursorAt(f, 2, frame <= 32 ? 3 : 4, yellow);
    });
  }
  host.PressAt(33, KeyPress{Key::Character, '7'});
  host.PressAt(41, Key::Enter);
  EXPECT_EQ(m.ReadNumber("N"), 7);
  // Boundary k shows the phase of frame k: on for 0..7 mod 16, off for 8..15.
  EXPECT_EQ(blink, "UUUUUUU........UUUUUUUU........U");
  // The 7 arrives after boundary 33 is looked at; from 34 the cursor stands one
  // cell on, and boundary 40 is in the off phase.
  EXPECT_EQ(after_digit, ".UUUUUU.") << "after the echo the cursor stands one cell on";
  Frame f;
  RenderFrame(m.display(), f);
  EXPECT_EQ(CursorAt(f, 2, 4, yellow), '.') << "no cursor once the reply is accepted";
  EXPECT_EQ(CursorAt(f, 3, 0, yellow), '.');
}

TEST(TextCursor, NoCursorAndNoChangeWhileTheProgramWaitsForAKey) {
  TestHost host;
  Machine m(host);
  m.SetMode(DisplayMode::Text80x25);
  m.PrintText("menu", false);
  const uint64_t generation = m.display().generation();
  for (int i = 0; i < 100; ++i) m.PollKey();
  m.Pause(70000);
  EXPECT_EQ(m.display().generation(), generation) << "a waiting menu's picture does not change";
  EXPECT_FALSE(m.display().text_cursor_visible());
}

}  // namespace
}  // namespace glimpt

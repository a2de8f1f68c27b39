// The program shell: start-up, the menu, the handlers, the settings screen.
#include "shell/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/main_menu.h"
#include "shell_fixture.h"

namespace glimpt {
namespace {

using testing::Char;
using testing::Fn;
using testing::ShellRun;

// Matches whole trace lines only, so the expected text must include the arguments exactly as they
// are traced.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(MainMenu, DrawnExactlyWithTheCursorOnRow24) {
  ShellRun run;
  run.host.QuitAt(20);
  run.Run();
  ASSERT_TRUE(run.quit);
  const std::vector<std::string> expected = testing::MainMenuRows();
  // Stops the test here on a wrong count, since the loop indexes all 25 rows.
  ASSERT_EQ(expected.size(), 25u);
  for (int row = 1; row <= 25; ++row) {
    std::string want = expected[row - 1];
    // Pad to 80 characters (the box characters are one character each).
    size_t characters = 0;
    // Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. "╔═"
    // is six bytes but two characters, so it is padded with 78 blanks; counting bytes would add
    // only 74.
    for (unsigned char c : want) characters += (c & 0xC0) != 0x80;
    want.append(80 - characters, ' ');
    EXPECT_EQ(run.Row(row), want) << "row " << row;
  }
  EXPECT_EQ(run.m.display().cursor_row(), 24);
  EXPECT_EQ(run.m.display().cursor_column(), 1);
  EXPECT_EQ(run.m.display().foreground(), 3);
  // Cell counts from 0, so this is row 2, column 13 on the screen, where the first Locate of the
  // menu goes.
  EXPECT_EQ(run.m.display().Cell(1, 12).foreground, 3);
}

TEST(Program, StartUpOrderAndEnterEndsWithTheExitSteps) {
  ShellRun run;
  // Only the last press ends the program. The fourth flag of the Enter before it is Ctrl, which
  // turns it into a line feed, so the menu has to tell the two apart.
  run.Keys({Char('x'), KeyPress{Key::F12}, KeyPress{Key::Up}, Char('q'), KeyPress{Key::Enter, 0, false, true},
            KeyPress{Key::Enter}});
  run.Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(run.quit);
  const auto& t = run.trace.lines;
  // Guards the fixed indexes below and the step back of four from the end.
  ASSERT_GE(t.size(), 8u);
  EXPECT_EQ(t[0], "LoadSettings 1 20 5");
  EXPECT_EQ(t[1], "SetMode Text80x25");
  EXPECT_EQ(t[2], "ClearScreen");
  EXPECT_EQ(t[3], "ClearScreen") << "DrawMainMenu clears first";
  EXPECT_EQ(t[4], "SetColor 3");
  EXPECT_EQ(t[5], "Locate 2 13");
  // Taking the very end of the trace also proves that nothing is traced after the last
  // ClearScreen.
  const std::vector<std::string> tail(t.end() - 4, t.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"PollKey \"\\x0D\"", "SetColor 7 0", "ResetPalette", "ClearScreen"}));
  EXPECT_TRUE(Contains(t, "PollKey \"x\"")) << "other keys are taken and dropped";
  EXPECT_TRUE(Contains(t, "PollKey \"\\x00\\x86\"")) << "F12 is an ordinary key";
  EXPECT_TRUE(Contains(t, "PollKey \"\\x0A\"")) << "Ctrl+Enter is the line feed, dropped like any other key";
}

TEST(Program, MissingSettingsFileStopsBeforeTheMenu) {
  ShellRun run("", false);
  run.Run();
  EXPECT_EQ(run.failure, "File not found");
  // An empty trace shows that the load comes before the first screen operation and that a failed
  // load adds no line of its own.
  EXPECT_TRUE(run.trace.lines.empty());
}

TEST(Program, NoF11KeyStopsBeforeTheMenu) {
  ShellRun run;
  // Must be set before Run, because the program asks the host for this key during start-up.
  run.host.has_f11_ = false;
  run.Run();
  EXPECT_EQ(run.failure, "Illegal function call");
  EXPECT_FALSE(Contains(run.trace.lines, "SetMode Text80x25"));
}

TEST(Handlers, TextSizeAndReloadFollowTheKeyTable) {
  // What is expected after each key's effect: whether SetTextSize follows the text mode directly,
  // and whether the handler's last step is to load the settings again.
  struct Case {
    int key;
    bool text_size;
    bool reload;
  };
  const Case cases[] = {{1, true, true},  {2, false, true}, {3, false, true},  {4, true, true},
                        {5, false, true}, {6, false, true}, {7, false, true},  {8, true, true},
                        {9, false, false}, {10, true, true}, {11, false, false}};
  for (const Case& c : cases) {
    ShellRun run;
    run.Keys({Fn(c.key)});
    run.Wait(70);
    // F11 opens the settings screen, which is left with Enter; the other handlers get an ordinary
    // key. The Enter queued further down is then for the menu and ends the program.
    run.Keys({c.key == 11 ? KeyPress{Key::Enter} : Char('x')});
    run.Wait(70);
    run.Keys({KeyPress{Key::Enter}});
    run.Run();
    ASSERT_EQ(run.exit_code, 0) << "F" << c.key << " " << run.failure;
    const auto lines = run.HandlerLines(c.key);
    // The handler's own text mode is the last one (Night Moon sets one itself).
    const auto last = std::find(lines.rbegin(), lines.rend(), "SetMode Text80x25");
    ASSERT_NE(last, lines.rend()) << "F" << c.key;
    // base() of a reverse iterator points one past the element it stands for, so one step back
    // gives the forward position of the same line. Its neighbours can then be checked in trace
    // order.
    const auto mode_at = last.base() - 1;
    ASSERT_NE(mode_at, lines.begin()) << "F" << c.key;
    EXPECT_EQ(*(mode_at - 1), "ClearScreen") << "F" << c.key;
    EXPECT_EQ(*(mode_at + 1) == "SetTextSize 80 25", c.text_size) << "F" << c.key;
    // The reload has to be the last line inside the handler, not just somewhere in it.
    EXPECT_EQ(lines.back() == "LoadSettings 1 20 5", c.reload) << "F" << c.key;
    EXPECT_EQ(run.m.display().text_columns(), 80) << "F" << c.key;
  }
}

TEST(Handlers, ModifiedFunctionKeysStartTheSameHandler) {
  // The three flags after the character are Shift, Ctrl and Alt, so each press carries exactly one
  // modifier.
  for (KeyPress press : {KeyPress{Key::F3, 0, true}, KeyPress{Key::F3, 0, false, true},
                         KeyPress{Key::F3, 0, false, false, true}}) {
    ShellRun run;
    run.Keys({press});
    run.Wait(30);
    run.Keys({Char('x'), KeyPress{Key::Enter}});
    run.Run();
    EXPECT_TRUE(Contains(run.trace.lines, "Handler F3 begin"))
        << press.shift << press.ctrl << press.alt;
  }
}

TEST(Handlers, RemovingTheFileDuringAnEffectStopsAtTheReloadExceptAfterF9) {
  for (int key : {2, 9}) {
    ShellRun run;
    run.Keys({Fn(key)});
    // The removal falls inside the effect: the function key goes out at frame 2, next_frame() is
    // then 4, the file is removed at 9, and the 'x' follows only at 24.
    run.host.DoAt(run.next_frame() + 5, [&run] { std::filesystem::remove(run.settings_file()); });
    run.Wait(20);
    run.Keys({Char('x')});
    run.Wait(40);
    run.Keys({KeyPress{Key::Enter}});
    run.Run();
    if (key == 9) {
      EXPECT_EQ(run.exit_code, 0) << "F9 keeps the settings in memory";
    } else {
      EXPECT_EQ(run.failure, "File not found") << "F" << key;
    }
  }
}

TEST(Handlers, TheSameKeyDuringItsEffectRunsItOnceMoreAfterwards) {
  ShellRun run;
  run.Keys({Fn(5)});
  run.Wait(10);
  // Both presses arrive while the first run is still active, yet only one further run may follow,
  // so the count below is 2 and not 3. The 'x' ends the first run and the 'y' the second.
  run.Keys({Fn(5), Fn(5)});
  run.Wait(10);
  run.Keys({Char('x')});
  run.Wait(20);
  run.Keys({Char('y')});
  run.Wait(20);
  run.Keys({KeyPress{Key::Enter}});
  run.Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(std::count(run.trace.lines.begin(), run.trace.lines.end(), "Handler F5 begin"), 2);
}

TEST(Handlers, AKeyStartedInsideAnEffectEndsItAndTheMenuComesBack) {
  ShellRun run;
  run.Keys({Fn(1)});
  run.Wait(10);
  run.Keys({Fn(2)});
  run.Wait(30);
  // One ordinary key is enough here: it ends F2, and F1 below it must then end without a key of
  // its own, so that the following Enter reaches the menu.
  run.Keys({Char('x')});
  run.Wait(20);
  run.Keys({KeyPress{Key::Enter}});
  run.Run();
  EXPECT_EQ(run.exit_code, 0) << run.failure;
  const auto& t = run.trace.lines;
  const auto f2_end = std::find(t.begin(), t.end(), "Handler F2 end");
  const auto f1_end = std::find(t.begin(), t.end(), "Handler F1 end");
  // Both lines must exist before their positions are compared and the line after F2's end is read.
  ASSERT_NE(f2_end, t.end());
  ASSERT_NE(f1_end, t.end());
  EXPECT_LT(f2_end, f1_end) << "F2 ran inside F1";
  EXPECT_EQ(*(f2_end + 1), "ClearScreen") << "F1's effect ended at once and its frame went on";
}

// The settings screen, driven through its keys.
class SettingsScreenFlow : public ::testing::Test {
 protected:
  // Open and Edit only queue key presses on the frame schedule. Nothing happens until run.Run(),
  // so all checks belong after it.
  void Open() {
    run.Keys({Fn(11)});
    run.Wait(5);
  }
  // For a value that will be taken. After a refusal the screen is already asking again, so a test
  // must then type the next reply without the letter key.
  void Edit(char key, const std::string& typed) {
    run.Keys({Char(key)});
    run.Type(typed);
    run.Keys({KeyPress{Key::Enter}});
  }
  ShellRun run{"1000,20,5\r\n"};
};

TEST_F(SettingsScreenFlow, EditsWithinRangeAndSavesOnEnter) {
  Open();
  // The sign is dropped before the range check: -30000 is taken and saved as 30000.
  Edit('a', "-30000");
  // A capital letter selects the same entry as the small one.
  Edit('B', "479");
  Edit('c', "0");        // refused: asks again at row 21
  run.Type("480");       // refused
  run.Keys({KeyPress{Key::Enter}});
  run.Type("7");
  run.Keys({KeyPress{Key::Enter}});
  run.Keys({KeyPress{Key::Enter}});  // save and leave
  run.Keys({KeyPress{Key::Enter}});  // quit at the menu
  run.Run();
  EXPECT_EQ(run.exit_code, 0) << run.failure;
  // The file order differs from the screen order: the file holds Delay, ColorInterval, ColorSpeed,
  // while B on the screen is the speed and C the interval. So the 7 typed under C comes second and
  // the 479 typed under B last.
  EXPECT_EQ(run.ReadSettings(), "30000,7,479\r\n");
  const auto lines = run.HandlerLines(11);
  EXPECT_TRUE(Contains(lines, "ReadNumber \"Enter New Delay Value: \" -30000"));
  EXPECT_TRUE(Contains(lines, "ReadNumber \"Enter New Color Interval: \" 0"));
  EXPECT_TRUE(Contains(lines, "Locate 21 28"));
  EXPECT_TRUE(Contains(lines, "ReadNumber \"Value Must be between 1 and 479\" 480"));
  EXPECT_TRUE(Contains(lines, "SaveSettings 30000 7 479"));
  EXPECT_FALSE(Contains(lines, "LoadSettings 30000 7 479")) << "F11 does not reload";
}

// Each range at both its edges: one above the top and 0 are refused, the
// top and 1 are taken.
TEST(SettingsScreenRanges, EachValueIsTakenAtItsEdgesAndRefusedJustOutside) {
  struct Case {
    char key;
    int top;
    const char* prompt;
    const char* message;
    const char* saved;  // Delay, ColorInterval, ColorSpeed as the file holds them
  };
  const Case cases[] = {
      {'a', 30000, "Enter New Delay Value: ", "Value Must be between 1 and 30000", "30000,20,5\r\n"},
      {'b', 479, "Enter New Color Speed: ", "Value Must be between 1 and 479", "1000,20,479\r\n"},
      {'c', 479, "Enter New Color Interval: ", "Value Must be between 1 and 479", "1000,479,5\r\n"},
  };
  for (const Case& c : cases) {
    ShellRun run{"1000,20,5\r\n"};
    run.Keys({Fn(11)});
    run.Wait(5);
    run.Keys({Char(c.key)});
    // Three replies to a single key press: for Delay 30001 and 0 are refused, each bringing a new
    // question, and 1 is taken. The letter is then pressed again to try the top value itself.
    for (const std::string& typed : {std::to_string(c.top + 1), std::string("0"), std::string("1")}) {
      run.Type(typed);
      run.Keys({KeyPress{Key::Enter}});
    }
    run.Keys({Char(c.key)});
    run.Type(std::to_string(c.top));
    // The first Enter ends the number, the second saves and leaves the settings screen, and the
    // third quits at the menu.
    run.Keys({KeyPress{Key::Enter}, KeyPress{Key::Enter}, KeyPress{Key::Enter}});
    run.host.QuitAt(run.next_frame() + 20);  // a refused value must not leave the run waiting
    run.Run();
    EXPECT_EQ(run.exit_code, 0) << c.key << ": " << run.failure;
    std::vector<std::string> replies;
    for (const std::string& line : run.HandlerLines(11)) {
      if (testing::StartsWith(line, "ReadNumber ")) replies.push_back(line);
    }
    const std::string prompt = std::string("ReadNumber \"") + c.prompt + "\" ";
    const std::string message = std::string("ReadNumber \"") + c.message + "\" ";
    // Each traced reply carries the question it answered. Only the first reply after the letter
    // key answers the normal prompt; one that follows a refusal answers the range message.
    EXPECT_EQ(replies, (std::vector<std::string>{prompt + std::to_string(c.top + 1), message + "0", message + "1",
                                                 prompt + std::to_string(c.top)}))
        << c.key;
    EXPECT_EQ(run.ReadSettings(), c.saved) << c.key;
  }
}

TEST_F(SettingsScreenFlow, ScreenShowsTheBoxValuesAndMessages) {
  Open();
  run.Keys({Char('a')});
  run.Type("30001");
  run.Keys({KeyPress{Key::Enter}});
  run.Wait(10);
  // Quits while the second question is still open, so the rows checked below keep the refused
  // reply and the message.
  run.host.QuitAt(run.next_frame());
  run.Run();
  EXPECT_TRUE(run.quit);
  EXPECT_EQ(run.Text(2, 19, 3), " ╔═");
  EXPECT_EQ(run.Text(14, 20, 3), " ▒▒");
  // The value is still 1000 because 30001 was refused. Numbers appear with a blank on each side,
  // which the cell counts here include.
  EXPECT_EQ(run.Text(16, 23, 40), "A) Current Delay Value is set to:  1000 ");
  EXPECT_EQ(run.Text(17, 23, 37), "B) Current Color Speed is set to:  5 ");
  EXPECT_EQ(run.Text(18, 23, 41), "C) Current Color Interval is set to:  20 ");
  EXPECT_EQ(run.Text(20, 28, 31), "Enter New Delay Value: ? 30001 ");
  EXPECT_EQ(run.Text(21, 28, 35), "Value Must be between 1 and 30000? ");
}

TEST_F(SettingsScreenFlow, MinusThirtyTwoThousandSevenHundredSixtyEightIsRefused) {
  Open();
  // Dropping the sign cannot work here, since 32768 does not fit in 16 bits. The text is still a
  // valid number to the reply reader, so the refusal has to come from the range check, which asks
  // again.
  Edit('a', "-32768");
  run.Type("5");
  run.Keys({KeyPress{Key::Enter}});
  run.Keys({KeyPress{Key::Enter}, KeyPress{Key::Enter}});
  run.Run();
  EXPECT_EQ(run.ReadSettings(), "5,20,5\r\n");
  EXPECT_TRUE(Contains(run.trace.lines, "ReadNumber \"Value Must be between 1 and 30000\" 5"));
}

TEST_F(SettingsScreenFlow, EnterWithoutChangeRewritesTheFileAndOtherKeysAreIgnored) {
  // Replaces the fixture's file before Run loads it. The blanks around the commas must not matter,
  // and saving writes the values back without them.
  run.WriteSettings("1000 , 20 , 5");
  Open();
  run.Keys({Char('x'), KeyPress{Key::F12}, KeyPress{Key::Down}, KeyPress{Key::Enter}, KeyPress{Key::Enter}});
  run.Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.ReadSettings(), "1000,20,5\r\n");
}

TEST_F(SettingsScreenFlow, ManyRedoLinesNeverScrollTheBoxAway) {
  Open();
  run.Keys({Char('a')});
  // Text that is not a number brings the question back each time. Eight of these need more lines
  // than the six rows from 20 to 25, so the input has to stay within those rows instead of
  // scrolling the screen.
  for (int i = 0; i < 8; ++i) {
    run.Type("zz");
    run.Keys({KeyPress{Key::Enter}});
  }
  run.Type("12");
  run.Keys({KeyPress{Key::Enter}});
  run.Wait(5);
  run.host.QuitAt(run.next_frame());
  run.Run();
  // The top and bottom edges of the box are still on rows 2 and 13; a single scrolled line would
  // have moved both.
  EXPECT_EQ(run.Text(2, 20, 2), "╔═");
  EXPECT_EQ(run.Text(13, 20, 2), "╚═");
  for (int row = 20; row <= 25; ++row) EXPECT_EQ(run.Row(row), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(run.Text(16, 23, 38), "A) Current Delay Value is set to:  12 ");
}

TEST_F(SettingsScreenFlow, AHandlerOnTopMakesTheScreenDrawItselfAgain) {
  Open();
  run.Keys({Fn(2)});
  run.Wait(10);
  // This key ends F2 only; the settings screen below it stays open and has to restore what the
  // effect drew over.
  run.Keys({Char('x')});
  run.Wait(10);
  run.host.QuitAt(run.next_frame());
  run.Run();
  EXPECT_EQ(run.Text(2, 20, 2), "╔═") << "the settings box, not the menu";
  EXPECT_EQ(run.Text(3, 31, 20), "Screen Saver Program");
}

}  // namespace
}  // namespace glimpt

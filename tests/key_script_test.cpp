// The key-script language and its player.
#include "runner/key_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.h"
#include "machine/machine.h"
#include "runner/script_player.h"
#include "test_support.h"

namespace glimpt {
namespace {

using Kind = ScriptStep::Kind;

// One token and the single press it must give. For a named key such as Enter, character is 0; only
// Key::Character carries a value there.
struct PressCase {
  const char* token;
  Key key;
  char character;
  bool shift, ctrl, alt;
};

TEST(KeyScriptParse, EveryKeyTokenForm) {
  // Modifiers affect the character differently: Shift+a gives 'A' with shift set, Ctrl+c keeps 'c'
  // with ctrl set, and a bare B is 'B' without shift. In Ctrl++ the first plus joins and the
  // second is the key.
  const PressCase cases[] = {
      {"F1", Key::F1, 0, false, false, false},
      {"F10", Key::F10, 0, false, false, false},
      {"F12", Key::F12, 0, false, false, false},
      {"Enter", Key::Enter, 0, false, false, false},
      {"Esc", Key::Escape, 0, false, false, false},
      {"Tab", Key::Tab, 0, false, false, false},
      {"Backspace", Key::Backspace, 0, false, false, false},
      {"Space", Key::Character, ' ', false, false, false},
      {"Up", Key::Up, 0, false, false, false},
      {"Down", Key::Down, 0, false, false, false},
      {"Left", Key::Left, 0, false, false, false},
      {"Right", Key::Right, 0, false, false, false},
      {"Home", Key::Home, 0, false, false, false},
      {"End", Key::End, 0, false, false, false},
      {"PgUp", Key::PageUp, 0, false, false, false},
      {"PgDn", Key::PageDown, 0, false, false, false},
      {"Ins", Key::Insert, 0, false, false, false},
      {"Del", Key::Delete, 0, false, false, false},
      {"enter", Key::Enter, 0, false, false, false},  // names in any case
      {"a", Key::Character, 'a', false, false, false},
      {"B", Key::Character, 'B', false, false, false},
      {"5", Key::Character, '5', false, false, false},
      {"-", Key::Character, '-', false, false, false},
      {"+", Key::Character, '+', false, false, false},
      {"f", Key::Character, 'f', false, false, false},  // one letter is a character, not a function key
      {"Shift+F3", Key::F3, 0, true, false, false},
      {"Ctrl+F3", Key::F3, 0, false, true, false},
      {"Alt+F3", Key::F3, 0, false, false, true},
      {"Ctrl+Alt+Del", Key::Delete, 0, false, true, true},
      {"Shift+Tab", Key::Tab, 0, true, false, false},
      {"Shift+a", Key::Character, 'A', true, false, false},
      {"Ctrl+c", Key::Character, 'c', false, true, false},
      {"Alt+x", Key::Character, 'x', false, false, true},
      {"Ctrl++", Key::Character, '+', false, true, false},
  };
  for (const PressCase& c : cases) {
    const std::vector<ScriptStep> steps = ParseKeyScript(c.token);
    // Must be fatal, since steps[0] is read next.
    ASSERT_EQ(steps.size(), 1u) << c.token;
    const ScriptStep& s = steps[0];
    EXPECT_EQ(s.kind, Kind::Press) << c.token;
    EXPECT_EQ(s.press.key, c.key) << c.token;
    EXPECT_EQ(s.press.character, c.character) << c.token;
    EXPECT_EQ(s.press.shift, c.shift) << c.token;
    EXPECT_EQ(s.press.ctrl, c.ctrl) << c.token;
    EXPECT_EQ(s.press.alt, c.alt) << c.token;
  }
}

TEST(KeyScriptParse, WaitsDumpsAndQuit) {
  // Seconds and milliseconds both become nanoseconds, so 1.5s is 1,500,000,000, while the f unit
  // keeps a plain frame count in a field of its own. A zero wait is still a step.
  const std::vector<ScriptStep> steps =
      ParseKeyScript("wait:2s wait:250ms wait:10f wait:1.5s wait:0s shot:a.png text:dir/b.txt quit");
  ASSERT_EQ(steps.size(), 8u);
  EXPECT_EQ(steps[0].kind, Kind::WaitTime);
  EXPECT_EQ(steps[0].wait_ns, 2'000'000'000);
  EXPECT_EQ(steps[1].kind, Kind::WaitTime);
  EXPECT_EQ(steps[1].wait_ns, 250'000'000);
  EXPECT_EQ(steps[2].kind, Kind::WaitFrames);
  EXPECT_EQ(steps[2].wait_frames, 10);
  EXPECT_EQ(steps[3].wait_ns, 1'500'000'000);
  EXPECT_EQ(steps[4].wait_ns, 0);
  EXPECT_EQ(steps[5].kind, Kind::Shot);
  EXPECT_EQ(steps[5].file, "a.png");
  EXPECT_EQ(steps[6].kind, Kind::Text);
  EXPECT_EQ(steps[6].file, "dir/b.txt");
  EXPECT_EQ(steps[7].kind, Kind::Quit);
}

TEST(KeyScriptParse, QuotedStringsTypeEachCharacter) {
  struct Case {
    const char* script;
    std::string typed;
  };
  // The raw strings include the script's own quotes: "\"" inside a string types a quote and "\\"
  // types one backslash. An empty string is valid and types nothing.
  const Case cases[] = {
      {R"("123")", "123"},
      {R"("a b")", "a b"},  // blanks inside a string are typed
      {R"("say \"hi\"")", "say \"hi\""},
      {R"("back\\slash")", "back\\slash"},
      {R"("")", ""},
      {"F1 \"42\" Enter", "42"},
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const ScriptStep& s : ParseKeyScript(c.script)) {
      // Named keys are left out, so F1 and Enter around a string add nothing to the typed text.
      if (s.kind == Kind::Press && s.press.key == Key::Character) typed += s.press.character;
    }
    EXPECT_EQ(typed, c.typed) << c.script;
  }
  // F1, 4, 2 and Enter: a string makes one step per character, not one for the whole token.
  EXPECT_EQ(ParseKeyScript("F1 \"42\" Enter").size(), 4u);
}

TEST(KeyScriptParse, RecordingsStartAndStop) {
  // The word stop ends the recording instead of naming a file. The extension is accepted in upper
  // case too, and a script may end while a recording still runs.
  const std::vector<ScriptStep> steps = ParseKeyScript("record:a.webp wait:1s record:stop record:dir/B.GIF");
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].kind, Kind::RecordStart);
  EXPECT_EQ(steps[0].file, "a.webp");
  EXPECT_EQ(steps[2].kind, Kind::RecordStop);
  EXPECT_EQ(steps[3].kind, Kind::RecordStart);
  EXPECT_EQ(steps[3].file, "dir/B.GIF");
}

TEST(KeyScriptParse, BlanksOfAnyKindSeparateTokens) {
  // Blanks at either end and the pair \r\n yield no empty tokens, so exactly the three keys
  // remain.
  EXPECT_EQ(ParseKeyScript("  F1\tF2\nF3\r\n  ").size(), 3u);
  EXPECT_TRUE(ParseKeyScript("").empty());
  EXPECT_TRUE(ParseKeyScript(" \n ").empty());
}

TEST(KeyScriptParse, BadTokensNameTheTokenAndTheReason) {
  struct Case {
    const char* script;
    const char* message_part;
  };
  // Tokens are counted from 1. Key names ignore case but quit does not, so Quit is looked up as a
  // key and refused. Fractions are allowed for seconds but not for frames, and a recording needs a
  // name before its extension: record:.webp is refused.
  const Case cases[] = {
      {"Foo", "token 1 'Foo': not a key"},
      {"F1 F13", "token 2 'F13': not a key"},
      {"F0", "not a key"},
      {"F01", "not a key"},
      {"Shift+", "not a key"},
      {"Hyper+F1", "not a key"},
      {"ab", "not a key"},
      {"wait:2", "a wait is a number and a unit"},
      {"wait:s", "a wait is a number and a unit"},
      {"wait:-1s", "a wait is a number and a unit"},
      {"wait:2h", "a wait is a number and a unit"},
      {"wait:1.5f", "a wait is a number and a unit"},
      {"wait:", "a wait is a number and a unit"},
      {"shot:", "a file name must follow"},
      {"text:", "a file name must follow"},
      {"\"abc", "no closing \""},
      {"\"abc\"def", "a blank must follow"},
      {"\"caf\xC3\xA9\"", "printable ASCII"},
      {"Quit", "not a key"},
      {"record:stop", "no recording runs"},
      {"record:a.webp record:b.gif", "token 2 'record:b.gif': a recording already runs"},
      {"record:a.png", "record:FILE.webp or record:FILE.gif"},
      {"record:", "record:FILE.webp or record:FILE.gif"},
      {"record:.webp", "record:FILE.webp or record:FILE.gif"},
  };
  for (const Case& c : cases) {
    try {
      ParseKeyScript(c.script);
      // Reached only if the parser accepted the script. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const KeyScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
          << c.script << " gave: " << e.what();
    }
  }
}

// Plays a script against a display, one call per frame boundary.
class PlayerRun {
 public:
  // The script is parsed here, so a malformed one throws KeyScriptError before any boundary is
  // played.
  explicit PlayerRun(const std::string& script) : player_(ParseKeyScript(script)) {}
  // Plays boundary `frame` (1 is the first) and returns the presses it gave.
  std::vector<KeyPress> At(int64_t frame) {
    std::vector<KeyPress> presses;
    // The player is given the boundary's virtual time rather than its number; frame k lies at k/70
    // s, rounded down to the nanosecond.
    player_.AtFrameBoundary(FrameBoundaryNs(frame), display, presses);
    return presses;
  }
  // The first boundary from `frame` on that gives a press.
  int64_t NextPressFrom(int64_t frame) {
    // Every boundary passed is really played, and the press found is consumed, so a search for the
    // next one must start at frame + 1. The limit makes a script with no press left return -1
    // instead of looping forever.
    for (; frame < 100'000; ++frame) {
      if (!At(frame).empty()) return frame;
    }
    return -1;
  }
  const ScriptPlayer& player() const { return player_; }
  // Public so that a test can draw on it before a boundary at which the script dumps it.
  Display display;

 private:
  ScriptPlayer player_;
};

TEST(ScriptPlayer, AKeyIsFollowedByOneFrame) {
  PlayerRun run("a b");
  // a comes at boundary 1 and b at 2; boundary 3 delivers nothing but lets b's frame pass, and
  // only then is the script finished.
  EXPECT_EQ(run.At(1).size(), 1u);
  const std::vector<KeyPress> second = run.At(2);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].character, 'b');
  EXPECT_FALSE(run.player().finished()) << "the last key gets its frame before the end";
  EXPECT_TRUE(run.At(3).empty());
  EXPECT_TRUE(run.player().finished());
  EXPECT_FALSE(run.player().quit());
}

TEST(ScriptPlayer, WaitsRunTheirVirtualTime) {
  struct Case {
    const char* script;
    int64_t press_frame;  // the boundary that delivers the key after the wait
  };
  // A wait starts at the boundary where the player reaches it. From boundary 1, 1 s is 70 frames,
  // so x comes at 71. For 250 ms the wait ends between boundaries 18 and 19, so x comes at 19.
  // After a, the wait starts at boundary 2, because the key takes a frame, and x comes at 12.
  const Case cases[] = {
      {"wait:1s x", 1 + 70},
      {"wait:2s x", 1 + 140},
      {"wait:250ms x", 1 + 18},  // 17.5 frames: the first boundary past it
      {"wait:10f x", 1 + 10},
      {"wait:1f x", 2},
      {"wait:0s x", 1},
      {"wait:0f x", 1},
      {"a wait:10f x", 2 + 10},
      {"wait:1s wait:1s x", 1 + 140},
  };
  for (const Case& c : cases) {
    PlayerRun run(c.script);
    int64_t frame = run.NextPressFrom(1);
    // In these scripts the first press found is a itself, so the search goes on from the following
    // boundary to reach x.
    if (std::string(c.script).starts_with("a ")) frame = run.NextPressFrom(frame + 1);
    EXPECT_EQ(frame, c.press_frame) << c.script;
  }
}

TEST(ScriptPlayer, DumpsAreWrittenAtOnceAndQuitStops) {
  const testing::TempDir dir("glimpt-player");
  const std::string script =
      "shot:" + (dir / "a.png").string() + " text:" + (dir / "a.txt").string() + " x quit y";
  PlayerRun run(script);
  // Drawn before the first boundary, because both dumps are written during that call and show the
  // display as it is then.
  run.display.PrintText("Hi", false);
  const std::vector<KeyPress> first = run.At(1);
  ASSERT_EQ(first.size(), 1u) << "the dumps take no frame";
  EXPECT_EQ(first[0].character, 'x');
  EXPECT_TRUE(std::filesystem::exists(dir / "a.png"));
  std::ifstream text(dir / "a.txt");
  std::string line;
  std::getline(text, line);
  // The text dump keeps the full 80-column row: 2 characters and 78 blanks, with trailing blanks
  // not trimmed.
  EXPECT_EQ(line, "Hi" + std::string(78, ' '));
  // x used up boundary 1, so quit is reached at boundary 2. The y after it in the script would
  // show up here or at boundary 3 if playing went on.
  EXPECT_TRUE(run.At(2).empty());
  EXPECT_TRUE(run.player().quit());
  EXPECT_TRUE(run.At(3).empty()) << "nothing is played after quit";
}

TEST(ScriptPlayer, EmptyScriptEndsAtTheFirstBoundary) {
  PlayerRun run("");
  // Even with no steps, the end is noticed only when a boundary is played, not on construction.
  EXPECT_FALSE(run.player().finished());
  EXPECT_TRUE(run.At(1).empty());
  EXPECT_TRUE(run.player().finished());
}

}  // namespace
}  // namespace glimpt

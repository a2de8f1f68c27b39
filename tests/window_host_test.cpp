// The window host on SDL's dummy video driver: SDL keyboard events become
// the key presses the program sees, the window's own keys stay out of the
// key stream, and pacing waits for real time.
#include "linux/window_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "display/display.h"
#include "test_support.h"

namespace glimpt {
namespace {

// Drives a window host through SDL's event queue without a real screen. Tests build the host
// first, push made-up key, text or quit events, and then take input once to collect the presses
// these produced. The dummy driver has to be chosen before a host is built, and the working
// directory moves to a temporary folder because screenshots are saved there under relative names.
// The pacing test compares virtual time with the steady clock instead, and the last test removes
// the driver setting to provoke a failure.
class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // Runs before `dir_` is destroyed, so the process is not left standing in a folder that is being
  // removed.
  void TearDown() override { std::filesystem::current_path(old_dir_); }

  static void KeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    // A pushed event does not change SDL's own modifier state, so the modifiers have to travel in
    // the event itself.
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and the last byte is never written, so the text stays terminated
    // even when it is cut short.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  static std::vector<KeyPress> Take(WindowHost& host) {
    std::vector<KeyPress> presses;
    const Display display;
    host.TakeInput(0, display, presses);
    return presses;
  }

  testing::TempDir dir_{"glimpt-window-host"};
  std::filesystem::path old_dir_;
};

TEST_F(WindowHostTest, KeyEventsBecomeKeyPresses) {
  WindowHost host({}, {});
  struct Case {
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;  // the text input SDL sends after the key, if any
    // The braces fill key, character, shift, ctrl and alt in that order: {Key::F3, 0, false, true,
    // false} is Ctrl+F3.
    KeyPress expected;
  };
  // Plain characters come from the text event, which has Shift worked in already: Shift+1 gives
  // '!' with shift false. Ctrl+C brings no text, so its press must come from the key event. Alt+X
  // brings both and must still give one press, not two.
  const Case cases[] = {
      {SDLK_F1, KMOD_NONE, nullptr, {Key::F1}},
      {SDLK_F12, KMOD_NONE, nullptr, {Key::F12}},
      {SDLK_F3, KMOD_LSHIFT, nullptr, {Key::F3, 0, true, false, false}},
      {SDLK_F3, KMOD_RCTRL, nullptr, {Key::F3, 0, false, true, false}},
      {SDLK_F3, KMOD_LALT, nullptr, {Key::F3, 0, false, false, true}},
      {SDLK_RETURN, KMOD_NONE, nullptr, {Key::Enter}},
      {SDLK_KP_ENTER, KMOD_NONE, nullptr, {Key::Enter}},
      {SDLK_ESCAPE, KMOD_NONE, nullptr, {Key::Escape}},
      {SDLK_TAB, KMOD_LSHIFT, nullptr, {Key::Tab, 0, true, false, false}},
      {SDLK_BACKSPACE, KMOD_NONE, nullptr, {Key::Backspace}},
      {SDLK_UP, KMOD_NONE, nullptr, {Key::Up}},
      {SDLK_PAGEDOWN, KMOD_NONE, nullptr, {Key::PageDown}},
      {SDLK_DELETE, KMOD_NONE, nullptr, {Key::Delete}},
      {SDLK_KP_8, KMOD_NONE, nullptr, {Key::Up}},  // the keypad without Num Lock
      {SDLK_a, KMOD_NONE, "a", {Key::Character, 'a'}},
      {SDLK_1, KMOD_LSHIFT, "!", {Key::Character, '!'}},
      {SDLK_SPACE, KMOD_NONE, " ", {Key::Character, ' '}},
      {SDLK_c, KMOD_LCTRL, nullptr, {Key::Character, 'c', false, true, false}},
      {SDLK_x, KMOD_LALT, "x", {Key::Character, 'x', false, false, true}},  // X sends "x" as text too
      {SDLK_5, KMOD_LALT, "5", {Key::Character, '5', false, false, true}},
  };
  // One host serves all the cases, so a press left over from one case would upset the count in the
  // next.
  for (const Case& c : cases) {
    KeyDown(c.sym, c.mod);
    if (c.text) Text(c.text);
    const std::vector<KeyPress> presses = Take(host);
    // Fatal, because presses[0] below must not be read from an empty vector.
    ASSERT_EQ(presses.size(), 1u) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    const KeyPress& p = presses[0];
    EXPECT_EQ(p.key, c.expected.key) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(p.character, c.expected.character) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(p.shift, c.expected.shift) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(p.ctrl, c.expected.ctrl) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(p.alt, c.expected.alt) << SDL_GetKeyName(c.sym);
  }
}

TEST_F(WindowHostTest, TextInputIsTypedInCodePage437) {
  WindowHost host({}, {});
  // Two UTF-8 bytes make one character and so one press; with the two from "42" that gives three.
  Text("\xC3\xA9");  // é
  Text("42");
  const std::vector<KeyPress> presses = Take(host);
  ASSERT_EQ(presses.size(), 3u);
  // Where char is signed, 0x82 reads as -126, hence the cast before comparing.
  EXPECT_EQ(static_cast<unsigned char>(presses[0].character), 0x82);
  EXPECT_EQ(presses[1].character, '4');
  EXPECT_EQ(presses[2].character, '2');
}

TEST_F(WindowHostTest, ModifiersAloneAndTheWindowsOwnKeysGiveNothing) {
  WindowHost host({}, {});
  Display display;
  host.Present(display);
  KeyDown(SDLK_LSHIFT, KMOD_LSHIFT);
  KeyDown(SDLK_LCTRL, KMOD_LCTRL);
  KeyDown(SDLK_RALT, KMOD_RALT);
  // Alt+Enter must not also arrive as an Enter press.
  KeyDown(SDLK_RETURN, KMOD_LALT);  // full screen
  KeyDown(SDLK_PRINTSCREEN);        // screenshot
  EXPECT_TRUE(Take(host).empty());
  // The folder is new for this test, so the numbering starts at 0001.
  EXPECT_TRUE(std::filesystem::exists("glimpt10-0001.png"));
  KeyDown(SDLK_PRINTSCREEN);
  EXPECT_TRUE(Take(host).empty());
  EXPECT_TRUE(std::filesystem::exists("glimpt10-0002.png")) << "a second screenshot does not overwrite the first";
}

TEST_F(WindowHostTest, ClosingTheWindowAsksToQuit) {
  WindowHost host({}, {});
  EXPECT_FALSE(host.QuitRequested());
  EXPECT_TRUE(host.Interactive());
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  // The presses are ignored; the call is there to let the host work through the queued quit event.
  Take(host);
  EXPECT_TRUE(host.QuitRequested());
}

TEST_F(WindowHostTest, PacingWaitsForRealTimeAndJumpsWhenFarBehind) {
  using namespace std::chrono;
  WindowHost host({}, {});
  EXPECT_EQ(host.Pace(0), 0);
  const auto start = steady_clock::now();
  // Virtual time is in nanoseconds: 50'000'000 is the 50 ms checked against the steady clock
  // below.
  EXPECT_EQ(host.Pace(50'000'000), 50'000'000);
  EXPECT_GE(steady_clock::now() - start, milliseconds(50)) << "a paced host sleeps until real time catches up";
  std::this_thread::sleep_for(milliseconds(300));
  // About 50 ms of pacing and 300 ms of sleep have passed, yet only 60 ms is asked for. The host
  // must answer with at least 300 ms instead of crawling on from 60.
  EXPECT_GE(host.Pace(60'000'000), 300'000'000) << "far behind real time, virtual time jumps forward";

  WindowHost unpaced({false, 0, false}, {});
  EXPECT_EQ(unpaced.Pace(0), 0);
  // Five virtual seconds come back unchanged, neither held back nor moved forward.
  EXPECT_EQ(unpaced.Pace(5'000'000'000), 5'000'000'000) << "--speed max: no waiting";
}

TEST_F(WindowHostTest, WithoutADisplayItSaysToUseHeadless) {
  ::unsetenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Copied now because the pointers from getenv may not survive unsetenv; afterwards they only
  // tell whether each variable was set.
  const std::string saved = display ? display : "", saved_wayland = wayland ? wayland : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  try {
    WindowHost host({}, {});
    // Some machine may still offer a console video driver; then a window opened.
  } catch (const std::exception& e) {
    // Only the hint is looked for, since the rest of the message may vary with the machine.
    EXPECT_NE(std::string(e.what()).find("--headless"), std::string::npos) << e.what();
  }
  // A variable that was unset stays unset instead of becoming empty. SDL_VIDEODRIVER needs no
  // restoring here, as SetUp sets it again for each test of this fixture.
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
  if (wayland) ::setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

}  // namespace
}  // namespace glimpt

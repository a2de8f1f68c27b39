// The virtual PC's runtime: the generator, rounding, the clock, virtual time,
// the key stream, the servicing of function-key events and ReadNumber.
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <string>
#include <vector>

#include "display/failure.h"
#include "machine/time_of_day.h"
#include "test_host.h"

namespace glimpt {
namespace {

using testing::TestHost;
using testing::TraceRecorder;

// A machine is the one virtual PC of a run: it is never copied, and a host
// never turns into one where a machine is expected.
static_assert(!std::is_copy_constructible_v<Machine>);
static_assert(!std::is_copy_assignable_v<Machine>);
static_assert(!std::is_convertible_v<Host&, Machine>);
static_assert(!std::is_convertible_v<TestHost&, const Machine&>);

TEST(RandomGenerator, SequenceFromTheStartState) {
  RandomGenerator g;
  EXPECT_EQ(g.state(), 327680u);
  // The published first value, then two more steps worked out by hand:
  // from s_lo 0, s_hi 5: s_lo = 40643, s_hi = (5 * 17405 + 195) mod 256 = 180;
  // from s_lo 40643, s_hi 180: p = 707391415 (lo 61367, hi 10793),
  // t = 102010 (s_lo 36474, carry 1), s_hi = 3205256 mod 256 = 136.
  EXPECT_NEAR(g.Next(), 0.7055475, 5e-8);
  EXPECT_EQ(g.state(), 11837123u);  // 180 * 65536 + 40643
  EXPECT_NEAR(g.Next(), 0.5334240, 5e-8);
  EXPECT_EQ(g.state(), 8949370u);   // 136 * 65536 + 36474
  EXPECT_EQ(g.Next(), 9722709.0f / 16777216.0f);
  // Every value stays in [0, 1) and the state in 24 bits.
  for (int i = 0; i < 100000; ++i) {
    const float v = g.Next();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    ASSERT_LT(g.state(), 1u << 24);
  }
}

TEST(RandomGenerator, RandomizeReplacesBits8To23AndKeepsTheLowByte) {
  // The two top 16-bit words of the seed's double, XORed, by hand:
  // 1.0 is 3FF0 0000 ...; 43200 (1.0101000110b * 2^15) is 40E5 1800 ...;
  // -2.5 is C004 0000 ....
  struct Case {
    double seed;
    uint32_t old_state;
    uint32_t new_state;
  };
  const Case cases[] = {{0.0, 0x123456, 0x000056},
                        {1.0, 0xABCDEF, 0x3FF0EF},
                        {43200.0f, 0x000077, 0x58E577},
                        {-2.5, 0xFFFFFF, 0xC004FF}};
  for (const Case& c : cases) {
    RandomGenerator g;
    g.set_state(c.old_state);
    g.Randomize(c.seed);
    EXPECT_EQ(g.state(), c.new_state) << c.seed;
  }
  // Equal seeds need not give equal sequences: the low byte carries over.
  RandomGenerator a, b;
  b.Next();
  a.Randomize(100.0);
  b.Randomize(100.0);
  EXPECT_NE(a.state(), b.state());
}

TEST(Rounding, FloorAndRoundToInt) {
  struct Case {
    double x;
    int round;
    float floor;
  };
  const Case cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {3.5, 4, 3}, {-0.5, 0, -1}, {-1.5, -2, -2},
                        {2.9, 3, 2}, {-2.9, -3, -3}, {32767.4, 32767, 32767}, {-32768.0, -32768, -32768}};
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInt(c.x), c.round) << c.x;
    EXPECT_EQ(Floor(static_cast<float>(c.x)), c.floor) << c.x;
  }
  EXPECT_THROW(RoundToInt(32767.6), Failure);
  EXPECT_THROW(RoundToInt(std::nan("")), Failure);
}

TEST(Clock, TimeTextRoundsToTheSecondAndCarries) {
  struct Case {
    const char* clock;
    const char* text;
    float seconds;
  };
  const Case cases[] = {
      {"12:00:00.00", "12:00:00", 43200.0f}, {"00:00:00.49", "00:00:00", 0.49f},
      {"00:00:00.50", "00:00:01", 0.5f},     {"10:59:59.50", "11:00:00", 39599.5f},
      {"23:59:59.49", "23:59:59", 86399.49f}, {"23:59:59.50", "24:00:00", 86399.5f},
  };
  for (const Case& c : cases) {
    const auto t = ParseClockText(c.clock);
    ASSERT_TRUE(t.has_value()) << c.clock;
    EXPECT_EQ(TimeTextOfHundredths(*t), c.text) << c.clock;
    EXPECT_FLOAT_EQ(SecondsOfHundredths(*t), c.seconds) << c.clock;
  }
  for (const char* bad : {"24:00:00", "12:60:00", "1200", "12:00:00.5x", ""}) {
    EXPECT_FALSE(ParseClockText(bad).has_value()) << bad;
  }
}

TEST(VirtualTime, PausesChargeTheirIterationsAndServiceEvents) {
  TestHost host;
  Machine m(host);
  const int64_t before = m.now_ns();
  m.Pause(0);
  m.Pause(-5);
  const int64_t after_empty = m.now_ns();
  m.Pause(100000);  // 0.2 s of virtual time at 2 us an iteration
  EXPECT_EQ(m.now_ns() - after_empty, 200'000'000);
  EXPECT_EQ(host.frames(), 14) << "a boundary every 1/70 s: 0.2 s holds 14";
  EXPECT_EQ(after_empty, before) << "an empty pause has no iterations";

  // A handler pending at a boundary starts inside the pause.
  int runs = 0;
  m.EnableKeyEvent(5);
  m.BindKeyHandler(5, [&] { ++runs; });
  host.PressAt(host.frames() + 3, Key::F5);
  m.Pause(100000);
  EXPECT_EQ(runs, 1);

  // The speed factor divides every cost.
  TestHost fast_host;
  Machine fast(fast_host, MachineOptions{0, 4.0});
  fast.Pause(100000);
  EXPECT_EQ(fast.now_ns(), 100000 * 500) << "2 us / 4 = 0.5 us";
}

TEST(VirtualTime, FrameBoundariesStayExactForYearsOfRunning) {
  // Boundary k lies at k / 70 s, rounded down to the nanosecond.
  const int64_t ten_years_of_frames = 70LL * 3600 * 24 * 365 * 10;
  struct Case {
    int64_t k;
    int64_t at_ns;
  };
  const Case cases[] = {
      {0, 0},
      {1, 14'285'714},
      {69, 985'714'285},
      {70, 1'000'000'000},
      {ten_years_of_frames, 315'360'000'000'000'000},
      {ten_years_of_frames + 33, 315'360'000'471'428'571},
  };
  for (const auto& [k, at] : cases) {
    EXPECT_EQ(FrameBoundaryNs(k), at) << k;
    EXPECT_EQ(FrameIndexAt(at), k) << k;
    EXPECT_EQ(FrameIndexAt(at + 1), k) << k;
    if (k > 0) {
      EXPECT_EQ(FrameIndexAt(at - 1), k - 1) << k;
    }
  }
}

TEST(VirtualTime, TheClockIsTheStartTimePlusVirtualTime) {
  TestHost host;
  Machine m(host, MachineOptions{*ParseClockText("23:59:59.00"), 1.0});
  EXPECT_EQ(m.TimeOfDay(), "23:59:59");
  m.Pause(250000);  // 0.5 s
  EXPECT_EQ(m.TimeOfDay(), "24:00:00");
  m.Pause(300000);
  EXPECT_EQ(m.TimeOfDay(), "00:00:00") << "past midnight the clock starts again";
  EXPECT_LT(m.SecondsSinceMidnight(), 1.0f);
}

TEST(KeyStream, PollKeyReturnsCodesAndNeverFunctionKeyEvents) {
  struct Case {
    KeyPress press;
    std::string text;
  };
  const Case cases[] = {
      {{Key::Character, 'a'}, "a"},
      {{Key::Enter}, "\r"},
      {{Key::Enter, 0, false, true}, "\n"},  // Ctrl+Enter: the line feed
      {{Key::Escape}, "\x1b"},
      {{Key::Backspace}, "\b"},
      {{Key::Tab}, "\t"},
      {{Key::F12}, std::string("\0\x86", 2)},
      {{Key::Up}, std::string("\0H", 2)},
      {{Key::Delete}, std::string("\0S", 2)},
      {{Key::Character, 'c', false, true}, "\x03"},
      {{Key::Character, 'x', false, false, true}, std::string("\0-", 2)},
      {{Key::F6}, std::string("\0@", 2)},  // not armed: an ordinary key
  };
  for (const Case& c : cases) {
    TestHost host;
    Machine m(host);
    m.EnableKeyEvent(5);
    m.keyboard().Press(c.press);
    m.keyboard().Press(KeyPress{Key::F5, 0, true});  // Shift+F5 is an event
    EXPECT_EQ(m.PollKey(), c.text);
    EXPECT_EQ(m.PollKey(), "") << "nothing waiting: at once";
    EXPECT_TRUE(m.keyboard().event(5).pending);
  }
}

// A loop that only polls may pass the polls between two boundaries at once:
// the keys, the handlers and the times they come at are those of the loop
// that makes every poll, at any speed, with keys typed ahead, a handler that
// starts from the poll and a second handler pending when the first ends.
TEST(KeyStream, IdlePollingEqualsPollingEveryTime) {
  struct Seen {
    std::vector<std::string> keys;
    std::vector<int64_t> times;
    int64_t iterations = 0;
  };
  const auto run = [](double speed, bool idle) {
    TestHost host;
    Machine m(host, MachineOptions{0, speed});
    Seen seen;
    for (int key : {3, 7}) {
      m.EnableKeyEvent(key);
      m.BindKeyHandler(key, [&m, &seen, key] {
        seen.keys.push_back("F" + std::to_string(key));
        seen.times.push_back(m.now_ns());
        m.Pause(3000 + key);
      });
    }
    host.TypeAt(5, 'a');
    host.TypeAt(5, 'b');
    host.PressAt(9, Key::F3);
    host.PressAt(12, Key::F7);  // pending while F3's handler runs
    host.PressAt(12, Key::F3);
    host.TypeAt(40, 'c');
    host.PressAt(41, Key::Enter);
    for (;;) {
      m.ServiceKeyEvents();
      const std::string key = idle ? m.PollKeyOrIdle() : m.PollKey();
      if (!key.empty()) {
        seen.keys.push_back(key);
        seen.times.push_back(m.now_ns());
      }
      ++seen.iterations;
      if (key == "\r") break;
    }
    seen.times.push_back(m.now_ns());
    seen.times.push_back(host.frames());
    return seen;
  };
  for (double speed : {1.0, 3.0, 0.7, 12.5}) {
    const Seen every = run(speed, false);
    const Seen idle = run(speed, true);
    EXPECT_EQ(idle.keys, every.keys) << speed;
    EXPECT_EQ(idle.times, every.times) << speed;
    EXPECT_LT(idle.iterations * 10, every.iterations) << speed << ": a few polls a frame, not hundreds";
    EXPECT_EQ(every.keys.size(), 7U) << speed;
  }
}

// The host may sleep until a key only where nothing but a key can change
// the picture: at the boundaries an idle poll passes (keys typed ahead are
// taken first), not at those a handler's pause passes.
TEST(KeyStream, OnlyIdlePollsTellTheHostThatOnlyAKeyChangesAnything) {
  TestHost host;
  Machine m(host);
  m.EnableKeyEvent(3);
  int64_t handler_from = -1, handler_to = -1;
  m.BindKeyHandler(3, [&] {
    handler_from = host.frames();
    m.Pause(60000);  // some frames of its own
    handler_to = host.frames();
  });
  host.TypeAt(3, 'a');
  host.TypeAt(3, 'b');
  host.PressAt(6, Key::F3);
  host.PressAt(30, Key::Enter);
  std::vector<std::string> keys;
  for (;;) {
    m.ServiceKeyEvents();
    const std::string key = m.PollKeyOrIdle();
    if (!key.empty()) keys.push_back(key);
    if (key == "\r") break;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "\r"}));
  ASSERT_GT(handler_to, handler_from + 2);
  const std::vector<bool>& idle = host.idle_paces();
  ASSERT_EQ(static_cast<int64_t>(idle.size()), host.frames());
  for (int64_t boundary = 1; boundary <= host.frames(); ++boundary) {
    // Boundary n's Pace comes before its TakeInput, the n-th.
    const bool busy = boundary > handler_from && boundary <= handler_to;
    EXPECT_EQ(idle[boundary - 1], !busy) << "boundary " << boundary;
  }
}

TEST(KeyStream, TheTypeAheadBufferHoldsFifteenKeysAndDropsTheSixteenth) {
  TestHost host;
  Machine m(host);
  m.EnableKeyEvent(5);
  const std::string typed = "abcdefghijklmnop";  // 16 keys
  for (char c : typed) m.keyboard().Press(KeyPress{Key::Character, c});
  m.keyboard().Press(KeyPress{Key::F5});  // an event, not a key: never dropped
  std::string read;
  for (std::string key = m.PollKey(); !key.empty(); key = m.PollKey()) read += key;
  EXPECT_EQ(read, "abcdefghijklmno");
  EXPECT_TRUE(m.keyboard().event(5).pending);
  m.keyboard().Press(KeyPress{Key::Character, 'q'});
  EXPECT_EQ(m.PollKey(), "q") << "once read, the buffer takes keys again";
}

// The servicing of function-key events, scenario by scenario.
class KeyEvents : public ::testing::Test {
 protected:
  KeyEvents() : m(host) {
    m.set_trace(&trace);
    for (int key = 1; key <= 11; ++key) m.EnableKeyEvent(key);
  }
  void Press(int key, KeyPress mods = {}) {
    mods.key = FunctionKey(key);
    m.keyboard().Press(mods);
  }
  TestHost host;
  TraceRecorder trace;
  Machine m;
  std::vector<std::string> log;
};

TEST_F(KeyEvents, AtMostOneHandlerPerCallAndOneFlagNotACount) {
  for (int key : {3, 4}) m.BindKeyHandler(key, [this, key] { log.push_back("F" + std::to_string(key)); });
  Press(3);
  Press(3);
  Press(4, {Key::F1, 0, false, true, false});  // Ctrl+F4
  m.ServiceKeyEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"F3"}));
  m.ServiceKeyEvents();
  m.ServiceKeyEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"F3", "F4"}));
}

TEST_F(KeyEvents, OwnKeyDuringTheHandlerRunsItAgainAfterwardsOnce) {
  int runs = 0;
  m.BindKeyHandler(5, [&] {
    ++runs;
    if (runs == 1) {
      Press(5);
      Press(5);
      m.ServiceKeyEvents();  // held: does not nest into itself
      EXPECT_EQ(runs, 1);
    }
  });
  Press(5);
  m.ServiceKeyEvents();
  EXPECT_EQ(runs, 1);
  m.ServiceKeyEvents();
  EXPECT_EQ(runs, 2);
  m.ServiceKeyEvents();
  EXPECT_EQ(runs, 2);
}

TEST_F(KeyEvents, AnotherKeyNestsAndEndsTheInterruptedEffect) {
  bool effect_went_on = false;
  m.BindKeyHandler(1, [&] {
    log.push_back("F1 begin");
    m.RunEffect([&] {
      Press(2);
      m.SetMode(DisplayMode::Vga320x200x256);  // F2 runs here, then the effect ends
      effect_went_on = true;
    });
    log.push_back("F1 frame");
  });
  m.BindKeyHandler(2, [&] { log.push_back("F2"); });
  Press(1);
  m.ServiceKeyEvents();
  EXPECT_FALSE(effect_went_on);
  EXPECT_EQ(log, (std::vector<std::string>{"F1 begin", "F2", "F1 frame"}));
  EXPECT_EQ(m.display().mode(), DisplayMode::Text80x25) << "the interrupted call did not run";
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"Handler F1 begin", "Handler F2 begin", "Handler F2 end",
                                                   "Handler F1 end"}));
}

TEST_F(KeyEvents, AScreenIsToldToRedrawInsteadOfEnding) {
  bool redraw = false;
  m.BindKeyHandler(11, [&] {
    m.RunScreen([&] {
      Press(3);
      m.ServiceKeyEvents();
      redraw = m.TakeRedrawRequest();
      EXPECT_FALSE(m.TakeRedrawRequest()) << "once";
    });
  });
  m.BindKeyHandler(3, [] {});
  Press(11);
  m.ServiceKeyEvents();
  EXPECT_TRUE(redraw);
}

TEST_F(KeyEvents, NestingStopsAtDepthEightAndThePressWaits) {
  int deepest = 0;
  std::function<void(int)> bind = [&](int key) {
    m.BindKeyHandler(key, [&, key] {
      deepest = std::max(deepest, m.handler_depth());
      if (key < 10) Press(key + 1);
      m.ServiceKeyEvents();
    });
  };
  for (int key = 1; key <= 10; ++key) bind(key);
  Press(1);
  m.ServiceKeyEvents();
  EXPECT_EQ(deepest, 8);
  EXPECT_TRUE(m.keyboard().event(9).pending) << "the ninth level waits";
  EXPECT_FALSE(m.keyboard().event(10).pending) << "and nothing was pressed beyond it";
  m.ServiceKeyEvents();
  EXPECT_FALSE(m.keyboard().event(9).pending) << "and starts once a level has returned";
  EXPECT_EQ(m.handler_depth(), 0);
}

TEST_F(KeyEvents, ArmingF11WithoutTheKeyOrAKeyBeyondF11IsRefused) {
  TestHost old_host;
  old_host.has_f11_ = false;
  Machine old(old_host);
  EXPECT_NO_THROW(old.EnableKeyEvent(10));
  EXPECT_THROW(old.EnableKeyEvent(11), Failure);
  // Only F1 to F11 have events: F12 stays an ordinary key.
  for (int key : {0, 12}) {
    EXPECT_THROW(m.EnableKeyEvent(key), Failure) << key;
    EXPECT_THROW(m.BindKeyHandler(key, [] {}), Failure) << key;
  }
}

TEST(ReadNumber, AcceptsOneNumberAndAsksAgainOtherwise) {
  struct Case {
    std::string typed;
    int16_t result;
    int redo;
    int overflow;
  };
  const Case cases[] = {
      {"", 0, 0, 0},           {"12", 12, 0, 0},     {"-32768", -32768, 0, 0}, {"32768", 7, 1, 1},
      {"40000", 7, 1, 1},      {"abc", 7, 1, 0},     {"1 2", 7, 1, 0},         {"12x", 7, 1, 0},
      {"2.5", 2, 0, 0},        {"3.5", 4, 0, 0},     {"  42  ", 42, 0, 0},     {"1e2", 100, 0, 0},
      {"32767", 32767, 0, 0},  {"-32769", 7, 1, 1},
  };
  for (const Case& c : cases) {
    TestHost host;
    Machine m(host);
    int64_t frame = 1;
    for (char ch : c.typed) host.TypeAt(frame++, ch);
    host.PressAt(frame++, Key::Enter);
    if (c.redo) {  // the second reply: 7
      host.TypeAt(frame++, '7');
      host.PressAt(frame++, Key::Enter);
    }
    m.Locate(10, 1);
    EXPECT_EQ(m.ReadNumber("Value"), c.result) << "'" << c.typed << "'";
    std::string screen;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) screen += static_cast<char>(m.display().Cell(row, col).code);
      screen += '\n';
    }
    auto count = [&screen](const std::string& what) {
      int n = 0;
      for (size_t at = screen.find(what); at != std::string::npos; at = screen.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("Redo from start"), c.redo) << "'" << c.typed << "'";
    EXPECT_EQ(count("Overflow"), c.overflow) << "'" << c.typed << "'";
    EXPECT_EQ(count("Value? "), 1 + c.redo) << "'" << c.typed << "'";
    EXPECT_EQ(m.display().cursor_column(), 1);
    EXPECT_EQ(m.display().cursor_row(), 11 + 2 * c.redo + c.overflow);
  }
}

TEST(ReadNumber, ALineTakes255CharactersAndNoMore) {
  // 254 blanks and a 7 fill the line: the 8 after them is neither taken nor shown.
  TestHost host;
  Machine m(host);
  int64_t frame = 1;
  for (int i = 0; i < 254; ++i) host.TypeAt(frame++, ' ');
  host.TypeAt(frame++, '7');
  host.TypeAt(frame++, '8');
  host.PressAt(frame++, Key::Enter);
  m.Locate(1, 1);
  EXPECT_EQ(m.ReadNumber(""), 7);
  // "? " and 255 characters end at row 4, column 17 (2 + 255 = 3 * 80 + 17).
  EXPECT_EQ(m.display().Cell(3, 16).code, '7');
  EXPECT_EQ(m.display().Cell(3, 17).code, ' ');
}

TEST(ReadNumber, BackspaceEditsAndEventsWaitForTheReply) {
  TestHost host;
  Machine m(host);
  int runs = 0;
  m.EnableKeyEvent(3);
  m.BindKeyHandler(3, [&] { ++runs; });
  host.TypeAt(1, '5');
  host.PressAt(2, Key::F3);
  host.TypeAt(3, '9');
  host.PressAt(4, Key::Backspace);
  host.TypeAt(5, '1');
  host.PressAt(6, Key::Enter);
  EXPECT_EQ(m.ReadNumber("N"), 51);
  EXPECT_EQ(runs, 0) << "typing a line is one step";
  m.ServiceKeyEvents();
  EXPECT_EQ(runs, 1);
}

// A host that breaks the contract: its Pace sends virtual time back.
class BackwardsHost : public TestHost {
 public:
  int64_t Pace(int64_t virtual_ns) override { return virtual_ns - 1; }
};

TEST(HostContractDeathTest, APaceThatGoesBackStopsAtOnce) {
  EXPECT_DEATH(
      {
        BackwardsHost host;
        Machine m(host);
        m.Pause(10000);
      },
      "VERIFY\\(resumed >= now_ns_\\) failed");
}

TEST(HostQuit, EndsTheProgramFromAnyService) {
  TestHost host;
  Machine m(host);
  host.QuitAt(3);
  EXPECT_THROW(
      {
        for (;;) m.PollKey();
      },
      ProgramExit);
}

}  // namespace
}  // namespace glimpt

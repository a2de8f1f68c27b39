// Crazy Circles: discs off the page and over their own colour, the stages of
// one cycle, the wipe, where keys are seen, and Delay read at each pause.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "machine/random.h"
#include "machine/time_of_day.h"
#include "machine/trace_format.h"
#include "effect_trace_support.h"
#include "effects/effects.h"

namespace glimpt {
namespace {

using testing::ClockAt;
using testing::CountOf;
using testing::EffectRig;
using testing::LinesOf;
using testing::NumbersOf;
using testing::StartsWith;

struct FirstDisc {
  int x, y, colour;
};

// The first disc of a run started at `clock`: x, y, then the colour of
// stage 1's first step.
FirstDisc FirstDiscAt(int64_t clock) {
  RandomGenerator g;
  g.Randomize(SecondsOfHundredths(clock));
  FirstDisc d;
  d.x = static_cast<int>(Floor(g.Next() * 320) + 1);
  d.y = static_cast<int>(Floor(g.Next() * 200) + 1);
  d.colour = static_cast<int>(Floor(g.Next() * 15) + 1);
  return d;
}

int64_t FindClock(const std::function<bool(const FirstDisc&)>& want) {
  const int64_t from = ClockAt(9, 0, 0);
  for (int64_t clock = from; clock < from + 1'000'000; ++clock) {
    if (want(FirstDiscAt(clock))) return clock;
  }
  ADD_FAILURE() << "no start found";
  return from;
}

// Runs the effect until its first PollKey, in the mode already set so that
// the effect's SetMode leaves the page (and nearly the clock) alone.
void RunFirstDisc(EffectRig& rig, const std::function<void(Display&)>& prepare = {}) {
  rig.machine.mutable_display().SetMode(DisplayMode::Ega320x200x16);
  if (prepare) prepare(rig.machine.mutable_display());
  rig.PressKeyNow();
  int16_t delay = 1000;
  rig.machine.RunEffect([&] { CrazyCircles(rig.machine, delay); });
}

TEST(CrazyCircles, DiscCentredOneBeyondTheLastColumnShowsAsAPartialRing) {
  const int64_t clock = FindClock([](const FirstDisc& d) { return d.x == 320 && d.y > 20 && d.y < 180; });
  const FirstDisc d = FirstDiscAt(clock);
  EffectRig rig(clock);
  RunFirstDisc(rig);

  const std::string at = std::to_string(d.x) + " " + std::to_string(d.y);
  const std::string c = std::to_string(d.colour);
  const std::vector<std::string> expected = {
      "SetMode Ega320x200x16", "Randomize " + TraceReal(SecondsOfHundredths(clock)),
      "DrawCircle " + at + " 10 " + c, "FloodFill " + at + " " + c + " " + c, "PollKey \"x\""};
  EXPECT_EQ(rig.trace.lines, expected);

  // The left arc is drawn; the fill, starting off the page, paints nothing.
  const Page& page = rig.machine.display().page(0);
  EXPECT_EQ(page.At(310, d.y), d.colour);
  for (int x = 311; x < 320; ++x) EXPECT_EQ(page.At(x, d.y), 0) << "x " << x;
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (page.At(x, y) == 0) continue;
      ++lit;
      EXPECT_GE(x, 310) << "y " << y;
    }
  }
  EXPECT_GT(lit, 10);
  EXPECT_LT(lit, 40) << "an outline, not a disc";
}

TEST(CrazyCircles, DiscOverItsOwnColourShowsOnlyAsAnOutline) {
  const int64_t clock = FindClock([](const FirstDisc& d) { return d.x > 20 && d.x < 300 && d.y > 20 && d.y < 180; });
  const FirstDisc d = FirstDiscAt(clock);

  EffectRig plain(clock);
  RunFirstDisc(plain);
  // The same disc where its centre pixel already has the disc's colour.
  EffectRig covered(clock);
  RunFirstDisc(covered, [&](Display& display) { display.PlotPoint({d.x, d.y}, d.colour); });
  ASSERT_EQ(LinesOf(plain.trace.lines, "DrawCircle"), LinesOf(covered.trace.lines, "DrawCircle"));

  const Page& filled = plain.machine.display().page(0);
  const Page& outline = covered.machine.display().page(0);
  struct Probe {
    int dx, dy;
    int filled, outline;
  };
  const Probe probes[] = {
      {0, 0, d.colour, d.colour},    // the centre
      {4, 0, d.colour, 0},           // inside
      {-5, 3, d.colour, 0},          // inside
      {-10, 0, d.colour, d.colour},  // the outline
      {10, 0, d.colour, d.colour},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(filled.At(d.x + p.dx, d.y + p.dy), p.filled) << p.dx << "," << p.dy;
    EXPECT_EQ(outline.At(d.x + p.dx, d.y + p.dy), p.outline) << p.dx << "," << p.dy;
  }
}

// One whole cycle with Delay 1, ended by a key pressed when the cycle's
// ClearScreen is traced.
class CrazyCirclesCycle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rig_ = new EffectRig(ClockAt(14, 30, 0));
    rig_->trace.on_line = [](const std::string& line) {
      if (line == "ClearScreen") rig_->PressKeyNow();
    };
    int16_t delay = 1;
    rig_->machine.RunEffect([&] { CrazyCircles(rig_->machine, delay); });
  }
  static void TearDownTestSuite() {
    delete rig_;
    rig_ = nullptr;
  }
  static const std::vector<std::string>& lines() { return rig_->trace.lines; }
  static EffectRig* rig_;
};
EffectRig* CrazyCirclesCycle::rig_ = nullptr;

TEST_F(CrazyCirclesCycle, CountsOfDiscsPausesAndReseeds) {
  EXPECT_EQ(CountOf(lines(), "DrawCircle"), 22000);
  EXPECT_EQ(CountOf(lines(), "FloodFill"), 22000);
  EXPECT_EQ(CountOf(lines(), "Pause"), 22000 + 1044);
  EXPECT_EQ(CountOf(lines(), "Pause 1"), 22000 + 1044);
  // One at the start, then after every disc but the last of stages 3 and 4.
  EXPECT_EQ(CountOf(lines(), "Randomize"), 1 + 15000 - 2 + 7000);
  EXPECT_EQ(lines().back(), "PollKey \"x\"");
  EXPECT_EQ(lines()[lines().size() - 2], "ClearScreen");
}

TEST_F(CrazyCirclesCycle, ReseedFollowsEveryDiscExceptTheLastOfStagesThreeAndFour) {
  // The lines between disc n and disc n + 1 (counting discs from 1).
  std::vector<size_t> disc_at;
  for (size_t i = 0; i < lines().size(); ++i) {
    if (StartsWith(lines()[i], "DrawCircle ")) disc_at.push_back(i);
  }
  ASSERT_EQ(disc_at.size(), 22000u);
  auto reseeded_after = [&](int n) {
    for (size_t i = disc_at[n - 1]; i < disc_at[n]; ++i) {
      if (StartsWith(lines()[i], "Randomize ")) return true;
    }
    return false;
  };
  const struct {
    int disc;
    bool reseeded;
  } cases[] = {{1, true}, {2500, true}, {5000, true}, {5001, true}, {7499, true},
               {7500, false}, {9999, true}, {10000, false}, {12500, true}, {15000, true}, {21999, true}};
  for (const auto& c : cases) EXPECT_EQ(reseeded_after(c.disc), c.reseeded) << "after disc " << c.disc;
}

TEST_F(CrazyCirclesCycle, StagesMoveTheirDiscsAsTheirTableSays) {
  struct Disc {
    int64_t x, y, colour;
  };
  std::vector<Disc> discs;
  for (const std::string& line : LinesOf(lines(), "DrawCircle")) {
    const auto n = NumbersOf(line);
    ASSERT_EQ(n.size(), 4u) << line;
    EXPECT_EQ(n[2], 10) << line;
    discs.push_back({n[0], n[1], n[3]});
  }
  ASSERT_EQ(discs.size(), 22000u);
  struct Move {
    int dx, dy;
  };
  const Move moves[] = {{1, 1}, {-1, 1}, {2, 0}, {0, 2}, {-1, -1}, {1, -1}};
  auto in_x = [](int64_t x) { return x >= 0 && x <= 320; };
  auto in_y = [](int64_t y) { return y >= 0 && y <= 200; };
  for (int stage = 1; stage <= 6; ++stage) {
    const Move mv = moves[stage - 1];
    const size_t first = static_cast<size_t>(stage - 1) * 2500;
    int redrawn = 0;
    for (size_t i = first; i < first + 2500; ++i) {
      const Disc& d = discs[i];
      EXPECT_TRUE(d.colour >= 1 && d.colour <= 15) << "disc " << i;
      if (i == first) continue;
      const Disc& p = discs[i - 1];
      const int64_t ex = p.x + mv.dx;
      const int64_t ey = p.y + mv.dy;
      if (stage == 3 || stage == 4) {
        // The moving coordinate's exit redraws both; the other one stays.
        const bool out = stage == 3 ? !in_x(ex) : !in_y(ey);
        if (out) {
          ++redrawn;
          EXPECT_TRUE(d.x >= 1 && d.x <= 320 && d.y >= 1 && d.y <= 200) << "disc " << i;
        } else {
          EXPECT_TRUE(d.x == ex && d.y == ey) << "stage " << stage << " disc " << i;
        }
        continue;
      }
      if (in_x(ex)) {
        EXPECT_EQ(d.x, ex) << "stage " << stage << " disc " << i;
      } else {
        ++redrawn;
        EXPECT_TRUE(d.x >= 1 && d.x <= 320) << "disc " << i;
      }
      if (in_y(ey)) {
        EXPECT_EQ(d.y, ey) << "stage " << stage << " disc " << i;
      } else {
        ++redrawn;
        EXPECT_TRUE(d.y >= 1 && d.y <= 200) << "disc " << i;
      }
    }
    EXPECT_GT(redrawn, 0) << "stage " << stage << " should leave the page now and then";
  }
  // Stage 7: scattered discs, all in one colour, centres 0 to 319 and 0 to 199.
  std::set<int64_t> colours;
  for (size_t i = 15000; i < 22000; ++i) {
    colours.insert(discs[i].colour);
    EXPECT_TRUE(discs[i].x >= 0 && discs[i].x <= 319 && discs[i].y >= 0 && discs[i].y <= 199) << "disc " << i;
  }
  EXPECT_EQ(colours.size(), 1u);
}

TEST_F(CrazyCirclesCycle, WipeSweepsClockwiseInBlackWithAPauseAfterEachLine) {
  size_t first = 0;
  for (size_t i = 0; i < lines().size(); ++i) {
    if (StartsWith(lines()[i], "DrawLine ")) {
      first = i;
      break;
    }
  }
  ASSERT_GT(first, 0u);
  const auto centre = NumbersOf(lines()[first]);
  ASSERT_EQ(centre.size(), 5u);
  EXPECT_TRUE(centre[0] >= 0 && centre[0] <= 319 && centre[1] >= 0 && centre[1] <= 199);
  std::vector<std::string> expected;
  auto line_to = [&](int x, int y) {
    expected.push_back("DrawLine " + std::to_string(centre[0]) + " " + std::to_string(centre[1]) + " " +
                       std::to_string(x) + " " + std::to_string(y) + " 0");
    expected.push_back("Pause 1");
  };
  for (int e = 0; e <= 320; ++e) line_to(e, 0);
  for (int e = 0; e <= 200; ++e) line_to(320, e);
  for (int e = 320; e >= 0; --e) line_to(e, 200);
  for (int e = 200; e >= 0; --e) line_to(0, e);
  expected.push_back("ClearScreen");
  expected.push_back("PollKey \"x\"");
  const std::vector<std::string> tail(lines().begin() + static_cast<ptrdiff_t>(first), lines().end());
  EXPECT_EQ(tail, expected);
}

// Where a key pressed during a step is seen: after the disc it was pressed
// in, and in the wipe only at the end of the sweep.
TEST(CrazyCircles, KeysAreSeenAfterEachDiscAndBetweenSweeps) {
  struct Case {
    const char* name;
    const char* press_during;  // the operation whose n-th line presses the key
    int n;
    std::vector<std::string> tail;  // the last lines (operation names), the key's PollKey included
    int wipe_lines;
    std::string last_line_end;  // how the last wipe line ends
  };
  const Case cases[] = {
      {"disc 100 of stage 1", "DrawCircle", 100, {"DrawCircle", "FloodFill", "PollKey"}, 0, ""},
      {"first line of sweep 1", "DrawLine", 1, {"DrawLine", "Pause", "PollKey"}, 321, " 320 0 0"},
      {"line 79 of sweep 2", "DrawLine", 321 + 79, {"DrawLine", "Pause", "PollKey"}, 522, " 320 200 0"},
      {"first line of sweep 4", "DrawLine", 844, {"DrawLine", "Pause", "ClearScreen", "PollKey"}, 1044, " 0 0 0"},
  };
  for (const Case& c : cases) {
    EffectRig rig(ClockAt(14, 30, 0));
    int seen = 0;
    rig.trace.on_line = [&](const std::string& line) {
      if (StartsWith(line, std::string(c.press_during) + " ") && ++seen == c.n) rig.PressKeyNow();
    };
    int16_t delay = 1;
    rig.machine.RunEffect([&] { CrazyCircles(rig.machine, delay); });

    const auto& lines = rig.trace.lines;
    ASSERT_GE(lines.size(), c.tail.size()) << c.name;
    for (size_t i = 0; i < c.tail.size(); ++i) {
      const std::string& line = lines[lines.size() - c.tail.size() + i];
      EXPECT_TRUE(line == c.tail[i] || StartsWith(line, c.tail[i] + " ")) << c.name << ": " << line;
    }
    EXPECT_EQ(lines.back(), "PollKey \"x\"") << c.name;
    const auto wipe = LinesOf(lines, "DrawLine");
    EXPECT_EQ(static_cast<int>(wipe.size()), c.wipe_lines) << c.name;
    if (!wipe.empty()) {
      EXPECT_TRUE(wipe.back().ends_with(c.last_line_end)) << c.name << ": " << wipe.back();
    }
  }
}

TEST(CrazyCircles, DelayIsReadAtEveryPause) {
  EffectRig rig(ClockAt(9, 0, 0));
  int16_t delay = 3;
  int discs = 0;
  rig.trace.on_line = [&](const std::string& line) {
    if (!StartsWith(line, "DrawCircle ")) return;
    ++discs;
    if (discs == 3) delay = 7;  // as a nested settings screen would change it
    if (discs == 5) rig.PressKeyNow();
  };
  rig.machine.RunEffect([&] { CrazyCircles(rig.machine, delay); });
  EXPECT_EQ(LinesOf(rig.trace.lines, "Pause"),
            (std::vector<std::string>{"Pause 3", "Pause 3", "Pause 7", "Pause 7"}));
}

}  // namespace
}  // namespace glimpt

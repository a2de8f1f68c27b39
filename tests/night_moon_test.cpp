// Night Moon: the star field, the skyline, the order of a pass, the moon's
// steps, the scheduling of the flying objects and the objects themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/random.h"
#include "effects/effects.h"
#include "effects/night_moon.h"
#include "test_host.h"

namespace glimpt {
namespace {

using glimpt::testing::StartsWith;
using glimpt::testing::TestHost;
using glimpt::testing::TraceRecorder;

// Splits at each single space, so two spaces in a row give an empty field. An empty line gives one
// empty field, which is why callers can read f[0] without a check. For the higher indices they
// first test the command word or the number of fields.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t begin = 0;
  while (begin <= line.size()) {
    const size_t end = std::min(line.find(' ', begin), line.size());
    out.push_back(line.substr(begin, end - begin));
    begin = end + 1;
  }
  return out;
}

// Puts the key into the keyboard at the moment of the call, without waiting for a frame. Called
// from a trace callback, it therefore arrives at an exact point of the drawing. The 'x' has to
// agree with the PollKey line that ExpectEndedByKey looks for.
void PressKey(Machine& m) { m.keyboard().Press(KeyPress{Key::Character, 'x'}); }

// Floor(Random() × n) + a, as the effect draws it.
int Draw(RandomGenerator& g, int n, int a) { return static_cast<int>(Floor(g.Next() * static_cast<float>(n))) + a; }

// The generator as the effect seeds it, from its trace line "Randomize <seed>"
// (the seed is a single-precision clock reading).
RandomGenerator SeededFrom(const std::string& randomize_line) {
  // Randomize keeps the low byte of the old state, so the copy agrees with the effect only if both
  // begin from the same low byte. Here that is the 0 of the start state, 327680 = 0x050000.
  RandomGenerator g;
  // "Randomize " is 10 characters long. Reading the number as a float before widening it matters:
  // the state comes from the bits of the seed's double, and a direct stod could give other bits.
  g.Randomize(static_cast<double>(std::stof(randomize_line.substr(10))));
  return g;
}

// Pixel geometry of one building: sky lies above top_row, and windows lie from top_row down to the
// bottom of the screen.
struct Building {
  int left_x, width, top_row;
};
// Comments and tables number the buildings from 1, while the array starts at 0, hence the k - 1
// wherever it is read.
const Building kBuildings[13] = {
    {1, 60, 360},   {60, 60, 320},  {120, 40, 400}, {160, 40, 310}, {200, 50, 370}, {250, 50, 310}, {300, 40, 400},
    {340, 60, 280}, {400, 40, 350}, {440, 60, 300}, {500, 60, 400}, {560, 40, 360}, {600, 40, 400},
};

// The sky column and window zone of each building.
bool InSkyColumn(int k, int x, int y) {
  const Building& b = kBuildings[k - 1];
  // Building 1 starts at column 1, but its sky begins at 0. With that, the 13 sky columns cover 0
  // to 639 without gap or overlap: 0 to 59, 60 to 119, 120 to 159 and so on up to 600 to 639.
  const int left = k == 1 ? 0 : b.left_x;
  return x >= left && x < left + b.width && y >= 0 && y < b.top_row;
}
bool InWindowZone(int k, int x, int y) {
  // No shift to column 0 here: the zone of building 1 is columns 1 to 60, so it shares column 60
  // with building 2.
  const Building& b = kBuildings[k - 1];
  return x >= b.left_x && x < b.left_x + b.width && y >= b.top_row && y <= 479;
}

// New star, windows off, stars off, windows on: the building of each, per step.
const int kStepParts[13][4] = {
    {1, 4, 9, 9},  {7, 12, 4, 2},  {2, 5, 12, 1},  {9, 11, 13, 5}, {13, 3, 6, 12}, {3, 10, 7, 4}, {8, 13, 2, 8},
    {4, 1, 11, 13}, {6, 8, 1, 10}, {11, 7, 3, 3}, {5, 2, 10, 7},  {10, 6, 8, 11}, {12, 9, 5, 6},
};

// Outlines of beacons 1 to 5, in that order. The outline is drawn in colour 4 both when a beacon
// is lit and when it is put out, so it tells which beacon is meant but not its state; the fill on
// the next line tells that.
const char* const kBeaconCircles[5] = {"DrawCircle 347 278 2 4", "DrawCircle 392 278 2 4", "DrawCircle 166 308 1 4",
                                       "DrawCircle 197 308 1 4", "DrawCircle 475 298 1 4"};

// The beacon (1 to 5) whose outline `line` draws, or 0.
int BeaconOf(const std::string& line) {
  for (int k = 0; k < 5; ++k) {
    if (line == kBeaconCircles[k]) return k + 1;
  }
  return 0;
}

// A moon drawn in white: "DrawCircle x y r 15" with a moon's radius and the
// mode's aspect.
bool IsMoonDrawn(const std::vector<std::string>& f) {
  // Five fields mean that neither an aspect nor arc angles were given, which rules out planes,
  // saucer body and wedge. The radius range rules out the saucer's last beam spot, which is also
  // colour 15 but has radius 15 + 4 = 19.
  if (f.size() != 5 || f[0] != "DrawCircle" || f[4] != "15") return false;
  const int r = std::stoi(f[3]);
  return r >= 11 && r <= 16;
}

// The effect, run with a machine of its own.
struct EffectRun {
  TestHost host;
  Machine m{host};
  TraceRecorder trace;
  // The effect reads this variable while it runs, so a trace callback can change it halfway; the
  // test of the pause length depends on that.
  int16_t delay = 1000;
  EffectRun() { m.set_trace(&trace); }
  void Go() {
    m.RunEffect([&] { NightMoon(m, delay); });
  }
  // Gives the index of the first equal line at or after `from`, or lines.size() if there is none,
  // so callers must compare with the size before they index.
  size_t Find(const std::string& line, size_t from = 0) const {
    for (size_t i = from; i < trace.lines.size(); ++i) {
      if (trace.lines[i] == line) return i;
    }
    return trace.lines.size();
  }
};

// The last four trace lines must be the key being read and then the return to text mode with
// colours 7 on 0 and a cleared screen. The ASSERT leaves just this helper, so a calling test goes
// on after it fails.
void ExpectEndedByKey(const EffectRun& run) {
  const auto& lines = run.trace.lines;
  ASSERT_GE(lines.size(), 4u);
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"PollKey \"x\"", "SetMode Text80x25", "SetColor 7 0", "ClearScreen"}));
  EXPECT_EQ(run.m.display().mode(), DisplayMode::Text80x25);
  EXPECT_EQ(run.m.display().foreground(), 7);
  EXPECT_EQ(run.m.display().background(), 0);
}

// ---------------------------------------------------------------------------
// Star field and skyline

TEST(NightMoonStarField, ColoursFollowTheMultiplesOf7_15And30) {
  EffectRun run;
  int plots = 0;
  std::vector<uint8_t> shown_before_900;  // the pixels under the first stars, seen before star 900
  struct Star {
    int x, y, colour;
  };
  std::vector<Star> stars;
  // Stars plotted before the first SetColor count as colour 15. Afterwards the colour carries over
  // from star to star until the next SetColor.
  int colour = 15;
  run.trace.on_line = [&](const std::string& line) {
    const auto f = Fields(line);
    if (f[0] == "SetColor") colour = std::stoi(f[1]);
    if (f[0] != "PlotPoint") return;
    stars.push_back({std::stoi(f[1]), std::stoi(f[2]), colour});
    if (++plots == 900) {
      // Reads the screen while the line of star 900 is being written, so stars 1 to 899 are the
      // ones looked at. 255 marks a star off the screen; it can't be mistaken for a pixel, since a
      // 16-colour mode has values 0 to 15.
      for (int k = 0; k < 899; ++k) {
        const Star& s = stars[k];
        const bool seen = s.x < 640 && s.y < 480;
        shown_before_900.push_back(seen ? run.m.display().page(0).At(s.x, s.y) : 255);
      }
      PressKey(run.m);  // seen by the key check right after star 900
    }
  };
  run.Go();

  ASSERT_EQ(stars.size(), 900u);
  struct Case {
    int star, colour;
  };
  // A star at a multiple changes the colour and the stars after it keep it: 31 stays 1 because of
  // 30. Where multiples coincide, 30 wins over 15 and 15 over 7: 105 = 7 * 15 gives 3, 210 = 7 *
  // 30 gives 1. For star 899 the last change was at 896 = 7 * 128, hence 7.
  const Case cases[] = {{1, 15},  {6, 15},   {7, 7},   {14, 7},   {15, 3},   {21, 7},  {30, 1},
                        {31, 1},  {35, 7},   {105, 3}, {106, 3},  {210, 1},  {420, 1}, {899, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(stars[c.star - 1].colour, c.colour) << "star " << c.star << " by the trace";
    // What the screen shows, unless a later star landed on the same pixel.
    const Star& s = stars[c.star - 1];
    bool covered = false;
    // Index c.star is the star after number c.star, because numbers start at 1. The loop stops
    // before index 899, as star 900 was not yet part of the picture that was read.
    for (int k = c.star; k < 899; ++k) covered |= stars[k].x == s.x && stars[k].y == s.y;
    if (shown_before_900[c.star - 1] != 255 && !covered) {
      EXPECT_EQ(shown_before_900[c.star - 1], c.colour) << "star " << c.star << " on the screen";
    }
  }

  // x first, then y, each from 1; 640 and 480 lie off the screen.
  ASSERT_GE(run.trace.lines.size(), 3u);
  EXPECT_EQ(run.trace.lines[0], "ClearScreen");
  EXPECT_EQ(run.trace.lines[1], "SetMode Vga640x480x16");
  ASSERT_TRUE(StartsWith(run.trace.lines[2], "Randomize "));
  RandomGenerator g = SeededFrom(run.trace.lines[2]);
  for (int k = 0; k < 900; ++k) {
    const int x = Draw(g, 640, 1);
    const int y = Draw(g, 480, 1);
    // Stops at the first mismatch: both sides take their numbers from one running sequence, so
    // after one extra or missing draw the remaining stars would differ too.
    ASSERT_TRUE(stars[k].x == x && stars[k].y == y)
        << "star " << k + 1 << " at (" << stars[k].x << ", " << stars[k].y << "), drawn (" << x << ", " << y << ")";
  }
  ExpectEndedByKey(run);
}

TEST(NightMoonSkyline, WindowPointsByOffsetAndRowThenBeaconsThenTheKeyCheck) {
  EffectRun run;
  bool pressed = false;
  run.trace.on_line = [&](const std::string& line) {
    // The colour 14 is set again for each pair of window points, so without the flag every one of
    // them would press another key.
    if (!pressed && line == "SetColor 14") {
      pressed = true;
      PressKey(run.m);  // while the skyline is drawn
    }
  };
  run.Go();

  const auto& lines = run.trace.lines;
  size_t i = run.Find("SetColor 14");
  ASSERT_LT(i, lines.size());
  RandomGenerator g = SeededFrom(lines[2]);
  // 900 stars took two draws each. The copy has to skip exactly these, or the window positions
  // computed below would come from the wrong part of the sequence.
  for (int k = 0; k < 1800; ++k) g.Next();  // the star field's draws

  struct Shape {
    std::vector<int> offsets;
    int row_step;
  };
  const Shape closer{{0, 2, 4}, 2};
  const Shape usual{{0, 3, 6}, 3};
  int beyond_bottom = 0, beyond_right = 0;
  for (int k = 1; k <= 13; ++k) {
    const Building& b = kBuildings[k - 1];
    const Shape& shape = k == 1 ? closer : usual;
    for (int c : shape.offsets) {
      // Row 480 is included in the loop. Building 1 has rows 360, 362, ..., 480, which makes 61
      // for each offset; building 2 goes 320, 323, ..., 479, which makes 54.
      for (int y = b.top_row; y <= 480; y += shape.row_step) {
        // x1 and x2 are separate statements so that their draws happen in this order; inside one
        // expression C++ would leave the order open.
        const int x1 = b.left_x + c + static_cast<int>(Floor(g.Next() * static_cast<float>(b.width)));
        const int x2 = b.left_x + c + static_cast<int>(Floor(g.Next() * static_cast<float>(b.width)));
        const std::string where = "building " + std::to_string(k) + " offset " + std::to_string(c) + " row " +
                                  std::to_string(y);
        ASSERT_LT(i + 2, lines.size()) << where;
        ASSERT_EQ(lines[i], "SetColor 14") << where;
        ASSERT_EQ(lines[i + 1], "PlotPoint " + std::to_string(x1) + " " + std::to_string(y) + " -1") << where;
        ASSERT_EQ(lines[i + 2], "PlotPoint " + std::to_string(x2) + " " + std::to_string(y + 1) + " -1") << where;
        // The second point of a pair lies one row lower, so y = 479 already reaches row 480 and y
        // = 480 reaches row 481.
        beyond_bottom += (y + 1 >= 480);
        // The furthest column of building 13 is 600 + 6 + 39 = 645. The two counters prove that
        // the run really met points off the screen, so the loops above tested those cases.
        beyond_right += (x1 >= 640) + (x2 >= 640);
        i += 3;
      }
    }
  }
  EXPECT_GT(beyond_bottom, 0) << "rows 480 and 481 are drawn (off the screen)";
  EXPECT_GT(beyond_right, 0) << "building 13 reaches past column 639";

  // Takes the whole rest of the trace, so nothing may come between windows, beacons and key check.
  // The key pressed at the first window must wait until all five beacons are lit.
  const std::vector<std::string> beacons_then_end(lines.begin() + static_cast<long>(i), lines.end());
  EXPECT_EQ(beacons_then_end,
            (std::vector<std::string>{"DrawCircle 347 278 2 4", "FloodFill 347 278 4 4", "DrawCircle 392 278 2 4",
                                      "FloodFill 392 278 4 4", "DrawCircle 166 308 1 4", "FloodFill 166 308 4 4",
                                      "DrawCircle 197 308 1 4", "FloodFill 197 308 4 4", "DrawCircle 475 298 1 4",
                                      "FloodFill 475 298 4 4", "PollKey \"x\"", "SetMode Text80x25", "SetColor 7 0",
                                      "ClearScreen"}));
}

// ---------------------------------------------------------------------------
// The order of a pass

// The first pass, from its first moon to the beacons lit after step 13, as
// tokens: S new-star colour, o a run of black points, w a run of yellow
// ones, P a pause, +k / -k beacon k on / off, M the moon.
std::vector<std::string> FirstPassTokens(const std::vector<std::string>& lines) {
  // Turns the trace into a short list that can be compared as one string. Points are left out
  // because the SetColor before them already stands for them, and runs of the same window or star
  // colour shrink to one token.
  std::vector<std::string> tokens;
  bool started = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!started) {
      started = line == "DrawCircle 20 30 11 15";
      if (!started) continue;
    }
    const auto f = Fields(line);
    std::string t;
    if (line == "DrawCircle 20 30 11 15") {
      t = "M";
      ++i;  // its fill
    } else if (const int k = BeaconOf(line); k != 0 && i + 1 < lines.size()) {
      // Field 3 of the FloodFill line is the fill colour: "FloodFill 347 278 4 4" lights beacon 1
      // and gives +1, any other fill colour gives -1. The extra ++i keeps the fill from becoming a
      // token of its own.
      t = (Fields(lines[i + 1])[3] == "4" ? "+" : "-") + std::to_string(k);
      ++i;
    } else if (line == "SetColor 7" || line == "SetColor 3" || line == "SetColor 1") {
      t = "S";
    } else if (line == "SetColor 0") {
      t = "o";
    } else if (line == "SetColor 14") {
      t = "w";
    } else if (f[0] == "Pause") {
      t = "P";
    } else if (f[0] == "PlotPoint") {
      continue;
    } else {
      // A line that fits no token is kept with a question mark, so that unexpected drawing shows
      // up in the comparison.
      t = "?" + line;
    }
    // Merges direct neighbours, not all equal tokens. In step 12 the black points before and after
    // beacon 3 therefore stay two tokens: o +3 o.
    if ((t == "o" || t == "w") && !tokens.empty() && tokens.back() == t) continue;
    tokens.push_back(t);
    // +1 followed by +2 marks the end of the pass. Step 3 can't end the list early, as it puts the
    // same beacons out and gives -1 -2.
    if (t == "+2" && tokens.size() > 1 && tokens[tokens.size() - 2] == "+1") break;
  }
  return tokens;
}

TEST(NightMoonPass, StepsInTheirOrderWithTheBeaconsBlinking) {
  EffectRun run;
  int randomizes = 0;
  run.trace.on_line = [&](const std::string& line) {
    // The first Randomize is the seeding at the start of the effect, so the second is the one that
    // closes pass 1.
    if (StartsWith(line, "Randomize ") && ++randomizes == 2) PressKey(run.m);  // at the end of pass 1
  };
  run.Go();

  // Pass 1 can hold no flying object before the beacons of its end: the
  // earliest left plane, moon step and wedge come in passes 7, 3 and 15.
  const std::vector<std::string> expected_steps[13] = {
      {"S", "P", "o", "+5", "w", "P"},        // 1: a pause after the new star; beacon 5 on
      {"S", "o", "w", "P"},                   // 2
      {"S", "o", "w", "P", "-1", "-2"},       // 3: beacons 1 and 2 off before the key check
      {"S", "o", "w", "P"},                   // 4
      {"S", "o", "-3", "w", "P"},             // 5: beacon 3 off
      {"S", "o", "w", "P"},                   // 6: (left-plane check)
      {"S", "-4", "o", "w", "P", "P"},        // 7: beacon 4 off; (moon-step check) and a pause
      {"S", "o", "-5", "w", "P"},             // 8: beacon 5 off
      {"S", "o", "w", "P"},                   // 9: (wedge check)
      {"+4", "S", "o", "w", "P"},             // 10: beacon 4 on
      {"S", "o", "w", "P"},                   // 11
      {"S", "o", "+3", "o", "w", "P"},        // 12: beacon 3 on between the black runs
      {"S", "o", "w", "P"},                   // 13
  };
  std::vector<std::string> expected{"M"};
  for (const auto& step : expected_steps) expected.insert(expected.end(), step.begin(), step.end());
  expected.push_back("+1");
  expected.push_back("+2");

  const std::vector<std::string> tokens = FirstPassTokens(run.trace.lines);
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& t : v) s += t + " ";
    return s;
  };
  EXPECT_EQ(join(tokens), join(expected));
  ExpectEndedByKey(run);
}

TEST(NightMoonPass, PauseLengthIsTheDelayWhenTheAnimationBegins) {
  EffectRun run;
  // Three different delays show when the effect takes its copy: 5 would mean at its start, 9 that
  // it reads the variable anew for later pauses, and 6 that it copies once, after the skyline has
  // begun and before the first pause.
  run.delay = 5;
  bool skyline = false, paused = false;
  int randomizes = 0;
  run.trace.on_line = [&](const std::string& line) {
    if (!skyline && line == "SetColor 14") {
      skyline = true;
      run.delay = 6;  // before the copy is taken
    }
    if (!paused && StartsWith(line, "Pause ")) {
      paused = true;
      run.delay = 9;  // after it: not seen
    }
    if (StartsWith(line, "Randomize ") && ++randomizes == 3) PressKey(run.m);
  };
  run.Go();

  std::vector<std::string> pauses;
  size_t last_pause_of_pass_1 = 0;
  // Counts again from zero, now over the recorded lines, to stop at the Randomize that ends pass
  // 1.
  randomizes = 0;
  for (size_t i = 0; i < run.trace.lines.size(); ++i) {
    const std::string& line = run.trace.lines[i];
    if (StartsWith(line, "Randomize ") && ++randomizes == 2) break;
    if (StartsWith(line, "Pause ")) {
      pauses.push_back(line);
      last_pause_of_pass_1 = i;
    }
  }
  // 13 steps with the extra pauses of steps 1 and 7, then the pass's own.
  ASSERT_GE(pauses.size(), 16u);
  // The first 15 pauses are those of the 13 steps. A streak may follow them with waits of its own,
  // so the pause that closes the pass is checked through the last index instead of as number 16.
  for (size_t k = 0; k < 15; ++k) EXPECT_EQ(pauses[k], "Pause 6") << "pause " << k + 1 << " of pass 1";
  EXPECT_EQ(run.trace.lines[last_pause_of_pass_1], "Pause 6") << "the pause after the streak check";
}

// ---------------------------------------------------------------------------
// A long run, followed line by line

// Follows the animation and notes every point outside its step's column or
// zone, every star point not clear of the moon, every new-star colour off the
// cycle, and where each event starts.
class SceneChecker {
 public:
  // pause_length has to be a value that the streak and the saucer don't use, since Take tells the
  // scene's own pauses from theirs by the length alone.
  explicit SceneChecker(int pause_length) : pause_length_(pause_length) {}

  // A small state machine over the trace. SetColor lines advance the counters and announce which
  // kind of point comes next, PlotPoint is judged against that, and circles and pauses show where
  // an object starts. Until the first moon is drawn, lines are ignored, so the star field and
  // skyline don't count.
  void Take(const std::string& line) {
    if (!animating_) {
      if (line != "DrawCircle 20 30 11 15") return;
      animating_ = true;
      pass = 1;
    }
    const auto f = Fields(line);
    if (f[0] == "Randomize") {
      if (step_ != 13) Fault("a pass of " + std::to_string(step_) + " steps");
      ++pass;
      step_ = 0;
      relit_ = paused_after_relight_ = right_plane_ran_ = false;
      object_.clear();
    } else if (line == "SetColor 7" || line == "SetColor 3" || line == "SetColor 1") {
      ++step_;
      off_ = on_ = pauses_after_on_ = 0;
      streak_ = false;
      object_.clear();
      const int expected[3] = {7, 3, 1};
      // Pass 1 expects 7, pass 2 expects 3, pass 3 expects 1 and pass 4 expects 7 again.
      if (std::stoi(f[1]) != expected[(pass - 1) % 3]) Fault("new star in " + f[1]);
      next_point_ = Part::NewStar;
    } else if (line == "SetColor 0") {
      // While a streak is being erased, it sets colour 0 too. These lines must not count as
      // windows or stars going off.
      if (streak_) return;
      ++off_;
      // A step first darkens 70 window points and then 140 star points: black points 1 to 70
      // belong to the window zone, 71 to 210 to the sky column, and a 211th is a fault.
      next_point_ = off_ <= 70 ? Part::WindowOff : off_ <= 210 ? Part::StarOff : Part::Unexpected;
    } else if (line == "SetColor 14") {
      object_.clear();
      ++on_;
      next_point_ = on_ <= 2 ? Part::WindowOn : Part::Unexpected;
    } else if (line == "SetColor 15") {
      // Just the first white of a step starts a streak; later ones are its further pixels or the
      // moon's colour coming back during the erasing. The flag stays set until the next new star.
      if (!streak_) Start("streak", step_ == 13 && on_ == 2 && relit_ && !paused_after_relight_);
      streak_ = true;
    } else if (f[0] == "PlotPoint") {
      CheckPoint(std::stoi(f[1]), std::stoi(f[2]));
    } else if (f[0] == "Pause") {
      // With the delay of 1000 used here, other lengths belong to objects: a streak waits 3 to 502
      // or a third of that, and 20000 before erasing, and the saucer's beam waits 28000. The wedge
      // does use the scene's length, but it flies in step 9 before any yellow point, so it
      // disturbs neither counter.
      if (std::stoi(f[1]) != pause_length_) return;
      if (on_ == 2) ++pauses_after_on_;
      if (relit_) paused_after_relight_ = true;
    } else if (line == "FloodFill 392 278 4 4" && step_ == 13 && on_ == 2) {
      // Beacon 2 is the last to be lit again at the end of a pass, so its fill means that both are
      // on. The streak check comes between this and the closing pause.
      relit_ = true;
    } else if (f[0] == "DrawCircle") {
      TakeCircle(f);
    }
  }

  int pass = 0;
  std::map<std::string, std::vector<int>> fired;  // the passes in which each event ran
  std::vector<std::string> faults;

 private:
  // None means that no scene point is due: points drawn then belong to a flying object and are
  // passed over. Unexpected marks a point beyond the number its step may have.
  enum class Part { None, NewStar, WindowOff, StarOff, WindowOn, Unexpected };

  void Fault(const std::string& what) {
    // Stops collecting at 20, because one early slip can put all later counts off and flood the
    // report.
    if (faults.size() < 20) faults.push_back("pass " + std::to_string(pass) + " step " + std::to_string(step_) + ": " + what);
  }

  // Notes the pass in which the event began, even if it began at the wrong place, so the tests of
  // the intervals still see it.
  void Start(const std::string& event, bool in_place) {
    object_ = event;
    fired[event].push_back(pass);
    if (!in_place) {
      Fault(event + " out of place (black " + std::to_string(off_) + ", yellow " + std::to_string(on_) + ")");
    }
  }

  void TakeCircle(const std::vector<std::string>& f) {
    const int x = std::stoi(f[1]), y = std::stoi(f[2]);
    if (IsMoonDrawn(f)) {
      // Objects redraw the moon where it stands when they pass near it. Such a redraw is no moon
      // step.
      if (x == moon_x_ && y == moon_y_) return;
      Start("moon step", step_ == 7 && on_ == 2 && pauses_after_on_ == 1);
      const bool onward = x == moon_x_ + 2 && y == moon_y_ + 1;
      // Home is allowed from (618, 329) alone, the position after 299 steps: 20 + 2 * 299 and 30 +
      // 299.
      const bool home = x == 20 && y == 30 && moon_x_ == 618 && moon_y_ == 329;
      if (!onward && !home) Fault("moon from (" + std::to_string(moon_x_) + ", " + std::to_string(moon_y_) + ") to (" + f[1] + ", " + f[2] + ")");
      // The new position is taken over even after a fault, so one wrong jump is reported once and
      // doesn't spoil the steps after it.
      moon_x_ = x;
      moon_y_ = y;
      return;
    }
    const bool plane = f.size() == 6 && f[3] == "20" && f[4] != "0" && f[5] == "0.111111112";
    // A plane draws this circle in each frame, but only its first frame is a start. Without the
    // test of object_, the left plane would also count as a right plane when it passes x = 1.
    if (plane && object_ != "left plane" && object_ != "right plane") {
      if (x == 640) {
        Start("left plane", step_ == 6 && off_ == 210 && on_ == 0);
      } else if (x == 1) {
        right_plane_ran_ = true;
        Start("right plane", step_ == 13 && paused_after_relight_);
      } else {
        Fault("a plane starting at " + f[1]);
      }
    }
    if (f.size() == 7 && f[1] == "1" && f[4] != "0" && f[5] == "-1.04719758") {
      // The new star's point must already be plotted and no black point begun, which puts the
      // wedge between these two parts of step 9.
      Start("wedge", step_ == 9 && off_ == 0 && next_point_ == Part::None);
    }
    if (f.size() == 6 && f[1] == "1" && f[4] == "15" && f[5] == "0.400000006") {
      // The saucer's turn comes before the right plane's within the same pass, so a right plane
      // that has already flown means a wrong order.
      Start("saucer", step_ == 13 && paused_after_relight_ && !right_plane_ran_);
    }
  }

  void CheckPoint(int x, int y) {
    const Part part = next_point_;
    // Each announcement is good for one point. Clearing it here is what keeps the streak's pixels,
    // which have no announcement, from being judged as stars or windows.
    next_point_ = Part::None;
    if (part == Part::None) return;
    // The remainder keeps a step beyond 13 inside the table; the extra step itself is reported at
    // the next Randomize.
    const int* parts = kStepParts[(step_ - 1) % 13];
    const std::string at = " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    // Both distances must exceed 15, so the forbidden area is a cross of full columns and rows,
    // not a square. With the moon at (20, 30), a star may not lie in columns 5 to 35 nor in rows
    // 15 to 45.
    const bool clear = std::abs(x - moon_x_) > 15 && std::abs(y - moon_y_) > 15;
    switch (part) {
      case Part::NewStar:
        if (!InSkyColumn(parts[0], x, y)) Fault("new star outside column " + std::to_string(parts[0]) + at);
        if (!clear) Fault("new star on the moon's cross" + at);
        break;
      case Part::WindowOff:
        if (!InWindowZone(parts[1], x, y)) Fault("window off outside zone " + std::to_string(parts[1]) + at);
        break;
      case Part::StarOff:
        if (!InSkyColumn(parts[2], x, y)) Fault("star off outside column " + std::to_string(parts[2]) + at);
        if (!clear) Fault("star off on the moon's cross" + at);
        break;
      case Part::WindowOn:
        if (!InWindowZone(parts[3], x, y)) Fault("window on outside zone " + std::to_string(parts[3]) + at);
        break;
      default:
        Fault("an unexpected point" + at);
    }
  }

  int pause_length_;
  bool animating_ = false;
  int step_ = 0;
  int off_ = 0, on_ = 0, pauses_after_on_ = 0;
  bool streak_ = false, relit_ = false, paused_after_relight_ = false, right_plane_ran_ = false;
  std::string object_;
  Part next_point_ = Part::None;
  // Equal to the place of the first moon, so that its drawing is not taken for a step.
  int moon_x_ = 20, moon_y_ = 30;
};

// Both tests read the results of one run made in SetUpTestSuite, since a run of 700 passes is too
// long to repeat for each of them. The tests must therefore leave run_ and checker_ as they are.
class NightMoonLongRun : public ::testing::Test {
 protected:
  // Enough for the rarest event: the wedge comes first by pass 39 and then at most 94 passes
  // apart, so its fifth flight is due by pass 39 + 4 * 94 = 415.
  static constexpr int kPasses = 700;

  static void SetUpTestSuite() {
    run_ = new EffectRun;
    checker_ = new SceneChecker(run_->delay);
    // The lines are checked as they come, so there is no need to store them for 700 passes.
    run_->trace.keep = false;
    run_->trace.on_line = [](const std::string& line) {
      checker_->Take(line);
      // Take has already counted this line, so pass 701 means that 700 passes are complete. The
      // test for "Randomize " limits the key to that one line, as pass stays 701 for the lines
      // after it.
      if (checker_->pass == kPasses + 1 && StartsWith(line, "Randomize ")) PressKey(run_->m);
    };
    run_->Go();
  }
  static void TearDownTestSuite() {
    delete checker_;
    delete run_;
  }

  static EffectRun* run_;
  static SceneChecker* checker_;
};
EffectRun* NightMoonLongRun::run_ = nullptr;
SceneChecker* NightMoonLongRun::checker_ = nullptr;

TEST_F(NightMoonLongRun, PointsKeepToTheirStepAndStarsKeepClearOfTheMoon) {
  EXPECT_EQ(checker_->pass, kPasses + 1);
  EXPECT_EQ(run_->m.display().mode(), DisplayMode::Text80x25) << "ended by the key";
  std::string faults;
  for (const auto& f : checker_->faults) faults += f + "\n";
  EXPECT_TRUE(checker_->faults.empty()) << faults;
}

TEST_F(NightMoonLongRun, EventsRunAfterAsManyPassesAsTheirThresholdsSay) {
  struct Range {
    const char* event;
    int first_min, first_max, next_min, next_max;
  };
  const Range ranges[] = {
      {"moon step", 3, 8, 3, 8},       {"left plane", 7, 26, 10, 39}, {"wedge", 15, 39, 35, 94},
      {"streak", 1, 10, 1, 20},        {"saucer", 5, 19, 10, 29},     {"right plane", 7, 26, 10, 39},
  };
  for (const Range& r : ranges) {
    // For an event that never ran, the map gives an empty vector, and the ASSERT then names the
    // event before passes[0] is read.
    const std::vector<int>& passes = checker_->fired[r.event];
    ASSERT_GE(passes.size(), 5u) << r.event;
    EXPECT_GE(passes[0], r.first_min) << r.event << " first";
    EXPECT_LE(passes[0], r.first_max) << r.event << " first";
    // 1000 is more than the passes in the run, so the first interval always replaces it.
    int shortest = 1000, longest = 0;
    for (size_t k = 1; k < passes.size(); ++k) {
      shortest = std::min(shortest, passes[k] - passes[k - 1]);
      longest = std::max(longest, passes[k] - passes[k - 1]);
    }
    EXPECT_GE(shortest, r.next_min) << r.event;
    EXPECT_LE(longest, r.next_max) << r.event;
  }
}

// ---------------------------------------------------------------------------
// The moon

TEST(NightMoonMoonStep, RadiusComesFromTheHeightBeforeTheMoveAndStep300GoesHome) {
  TestHost host;
  Machine m(host);
  m.SetMode(DisplayMode::Vga640x480x16);
  TraceRecorder trace;
  m.set_trace(&trace);
  // MoonStep is called directly, without the scene around it, so the test can go through the whole
  // path of 300 steps and choose the counter itself.
  NightScene scene;
  scene.moon_x = 20;
  scene.moon_y = 30;
  scene.moon_radius = 11;
  scene.moon_colour = 0;  // MoonStep sets it to white itself

  struct Check {
    int step;
    const char* erase;
    const char* draw;
  };
  // The radius is chosen from the old height and used for erasing as well as drawing. Step 20
  // starts at y = 49 and uses 11; step 21 starts at y = 50 and erases with 12 the moon that was
  // drawn with 11. The later pairs show the same change at y = 101, 151, 201 and 251. Going home,
  // step 300 erases with 16 and draws with 11.
  const Check checks[] = {
      {1, "DrawCircle 20 30 11 0", "DrawCircle 22 31 11 15"},
      {20, "DrawCircle 58 49 11 0", "DrawCircle 60 50 11 15"},
      {21, "DrawCircle 60 50 12 0", "DrawCircle 62 51 12 15"},
      {71, "DrawCircle 160 100 12 0", "DrawCircle 162 101 12 15"},
      {72, "DrawCircle 162 101 13 0", "DrawCircle 164 102 13 15"},
      {121, "DrawCircle 260 150 13 0", "DrawCircle 262 151 13 15"},
      {122, "DrawCircle 262 151 14 0", "DrawCircle 264 152 14 15"},
      {171, "DrawCircle 360 200 14 0", "DrawCircle 362 201 14 15"},
      {172, "DrawCircle 362 201 15 0", "DrawCircle 364 202 15 15"},
      {221, "DrawCircle 460 250 15 0", "DrawCircle 462 251 15 15"},
      {222, "DrawCircle 462 251 16 0", "DrawCircle 464 252 16 15"},
      {299, "DrawCircle 616 328 16 0", "DrawCircle 618 329 16 15"},
      {300, "DrawCircle 618 329 16 0", "DrawCircle 20 30 11 15"},
      {301, "DrawCircle 20 30 11 0", "DrawCircle 22 31 11 15"},
  };
  size_t next_check = 0;
  for (int step = 1; step <= 301; ++step) {
    trace.lines.clear();
    // A copy taken before the call: it predicts the draw that MoonStep will make and leaves the
    // machine's own generator where it is.
    RandomGenerator g = m.generator();
    scene.moon_step_counter = 4;
    MoonStep(m, scene);
    EXPECT_EQ(scene.moon_step_threshold, Draw(g, 6, 3)) << "step " << step;
    EXPECT_EQ(scene.moon_step_counter, 0) << "step " << step;
    ASSERT_EQ(trace.lines.size(), 4u) << "step " << step;
    // The entries are met in turn, so the table has to be sorted by step. The size is tested
    // first, which keeps the access inside the table after its last entry.
    if (next_check < std::size(checks) && checks[next_check].step == step) {
      const Check& c = checks[next_check++];
      EXPECT_EQ(trace.lines[0], c.erase) << "step " << step;
      EXPECT_EQ(Fields(trace.lines[1])[3], "0") << "step " << step << ": erased with a black fill";
      EXPECT_EQ(trace.lines[2], c.draw) << "step " << step;
      EXPECT_EQ(Fields(trace.lines[3])[3], "15") << "step " << step << ": drawn with a white fill";
    }
  }
  // Fails if an entry was never reached, for example because the table is out of order.
  EXPECT_EQ(next_check, std::size(checks));
}

// ---------------------------------------------------------------------------
// The flying objects, run one by one

// A machine in the effect's mode, with the moon away from every path and the
// generator at a chosen state.
struct PassRig {
  TestHost host;
  Machine m{host};
  TraceRecorder trace;
  NightScene scene;
  explicit PassRig(uint32_t state) {
    m.SetMode(DisplayMode::Vga640x480x16);
    m.set_trace(&trace);
    // The state is set after the mode, just before the test takes over, so the first draw of a
    // pass is the first one from the chosen state.
    m.generator().set_state(state);
    scene.moon_x = 620;
    scene.moon_y = 470;
    scene.moon_radius = 11;
    scene.moon_colour = 15;
  }
  std::string MoonErase() const {
    // The radius 11 is written out here and in RedrawMoonLines. A test that gives the scene
    // another radius would have to change both.
    return "DrawCircle " + std::to_string(scene.moon_x) + " " + std::to_string(scene.moon_y) + " 11 0";
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : trace.lines) n += l == line;
    return n;
  }
  std::vector<std::string> Last(size_t n) const {
    // Needs at least n lines in the trace; with fewer, the start would lie before the first line.
    return {trace.lines.end() - static_cast<long>(n), trace.lines.end()};
  }
  std::vector<std::string> RedrawMoonLines() const {
    const std::string at = std::to_string(scene.moon_x) + " " + std::to_string(scene.moon_y);
    return {"DrawCircle " + at + " 11 0", "FloodFill " + at + " 0 0", "DrawCircle " + at + " 11 15",
            "FloodFill " + at + " 15 15"};
  }
};

std::string P(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// The generator steps s -> s * 0xFD43FD + 0xC39EC3 (mod 2^24); this goes back.
uint32_t StateBefore(uint32_t s, int steps) {
  constexpr uint32_t kMultiplier = 0xFD43FD, kIncrement = 0xC39EC3;
  // For an odd multiplier 1 is correct in the lowest bit, and each round doubles the number of
  // correct bits: 1, 2, 4, 8, 16, 32. Five rounds are therefore enough, and the result also holds
  // in the lower 24 bits used below.
  uint32_t inverse = 1;
  for (int i = 0; i < 5; ++i) inverse *= 2 - kMultiplier * inverse;  // Newton's step, mod 2^32
  for (int i = 0; i < steps; ++i) s = ((s - kIncrement) * inverse) & 0xFFFFFF;
  return s;
}

TEST(NightMoonObjects, NextThresholdsSpanTheirRangesAndNoPassLooksForKeys) {
  struct Case {
    const char* name;
    void (*pass)(Machine&, NightScene&);
    // The streak draws its length, wait and drift before the next threshold; in the other passes
    // the threshold is the first draw.
    int draws_before;  // draws before the threshold's
    int16_t NightScene::*counter;
    int16_t NightScene::*threshold;
    int lowest, highest;
  };
  const Case cases[] = {
      {"moon step", MoonStep, 0, &NightScene::moon_step_counter, &NightScene::moon_step_threshold, 3, 8},
      {"left plane", PlaneLeftPass, 0, &NightScene::left_plane_counter, &NightScene::left_plane_threshold, 10, 39},
      {"right plane", PlaneRightPass, 0, &NightScene::right_plane_counter, &NightScene::right_plane_threshold, 10, 39},
      {"wedge", WedgePass, 0, &NightScene::wedge_counter, &NightScene::wedge_threshold, 35, 94},
      {"streak", StreakPass, 3, &NightScene::streak_counter, &NightScene::streak_threshold, 1, 20},
      {"saucer", SaucerPass, 0, &NightScene::saucer_counter, &NightScene::saucer_threshold, 10, 29},
  };
  // Draws of 0 and of the largest value below 1.
  for (const uint32_t drawn : {0u, 0xFFFFFFu}) {
    RandomGenerator check;
    check.set_state(StateBefore(drawn, 1));
    check.Next();
    // Confirms that StateBefore uses the same constants as the generator; otherwise the cases
    // below would start from meaningless states.
    ASSERT_EQ(check.state(), drawn) << "the generator's step";
    for (const Case& c : cases) {
      // Goes back one step more than the draws before it, so that the threshold's own draw lands
      // on the chosen value. For the streak that is four steps.
      PassRig rig(StateBefore(drawn, c.draws_before + 1));
      // Any value other than 0 would do: it makes the reset by the pass visible.
      rig.scene.*c.counter = 7;
      PressKey(rig.m);
      c.pass(rig.m, rig.scene);
      EXPECT_EQ(rig.scene.*c.threshold, drawn == 0 ? c.lowest : c.highest) << c.name;
      EXPECT_EQ(rig.scene.*c.counter, 0) << c.name;
      EXPECT_TRUE(rig.m.keyboard().HasKey()) << c.name << ": the key waits for the scene's key check";
    }
  }
}

TEST(NightMoonObjects, PlanesFlyTheirRoutesAndRedrawTheMoonNearby) {
  struct Case {
    const char* name;
    void (*pass)(Machine&, NightScene&);
    int16_t NightScene::*threshold;
    int height_span;  // y = RoundToInt(span × Random() + 15)
    int first_x, last_x;
    int fin, slant_end, fin_fill;  // offsets from x
    int y_change;                  // after a frame at a multiple of 5
  };
  const Case cases[] = {
      {"left", PlaneLeftPass, &NightScene::left_plane_threshold, 150, 640, -20, 20, 10, 12, 1},
      {"right", PlaneRightPass, &NightScene::right_plane_threshold, 260, 1, 680, -20, -10, -8, -1},
  };
  for (const Case& c : cases) {
    PassRig rig(4242);
    // The copy repeats the plane's draws in its order: next threshold, height, colour. Changing
    // the order of these three statements would mix up the values.
    RandomGenerator g = rig.m.generator();
    const int threshold = Draw(g, 30, 10);
    const int y0 = RoundToInt(static_cast<float>(c.height_span) * g.Next() + 15.0f);
    const int colour = Draw(g, 15, 1);
    // The moon near x = 320, where the plane is about 64 rows from its start
    // height; 27 rows from it, the plane leaves the moon's reach at a frame
    // where its height changes, after the test of that frame.
    rig.scene.moon_x = 320;
    rig.scene.moon_y = static_cast<int16_t>(y0 + 27 * c.y_change);
    c.pass(rig.m, rig.scene);
    EXPECT_EQ(rig.scene.*c.threshold, threshold) << c.name;

    const std::string col = std::to_string(colour);
    const int x = c.first_x, f = x + c.fin;
    const std::vector<std::string> first_frame{
        "DrawCircle " + P(x, y0) + " 20 " + col + " 0.111111112",
        "FloodFill " + P(x, y0) + " " + col + " " + col,
        "DrawLine " + P(f, y0) + " " + P(f, y0 - 10) + " " + col,
        "DrawLine " + P(f, y0 - 10) + " " + P(x + c.slant_end, y0) + " " + col,
        "FloodFill " + P(x + c.fin_fill, y0) + " " + col + " " + col,
        "DrawCircle " + P(x, y0) + " 20 0 0.111111112",
        "FloodFill " + P(x, y0) + " 0 0",
        "DrawLine " + P(f, y0) + " " + P(f, y0 - 10) + " 0",
    };
    ASSERT_GE(rig.trace.lines.size(), 8u) << c.name;
    EXPECT_EQ(std::vector<std::string>(rig.trace.lines.begin(), rig.trace.lines.begin() + 8), first_frame) << c.name;

    // Every frame's body: x one by one along the route; y moves after each
    // frame at a multiple of 5 (0 and the negative ones too).
    std::vector<std::pair<int, int>> frames;
    // Collects the drawn bodies. The erasing ones have colour 0 and the plane's colour is at least
    // 1; the moon's circles have five fields, so they stay out even when the plane is white.
    for (const auto& line : rig.trace.lines) {
      const auto fl = Fields(line);
      if (fl[0] == "DrawCircle" && fl.size() == 6 && fl[4] == col) frames.emplace_back(std::stoi(fl[1]), std::stoi(fl[2]));
    }
    ASSERT_EQ(frames.size(), static_cast<size_t>(std::abs(c.last_x - c.first_x) + 1)) << c.name;
    int near_moon = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
      const auto [fx, fy] = frames[k];
      ASSERT_EQ(fx, c.first_x + static_cast<int>(k) * (c.last_x > c.first_x ? 1 : -1)) << c.name << " frame " << k;
      if (k > 0) {
        // The change depends on the x of the frame before. C++ gives a remainder of 0 for negative
        // multiples of 5 too, so -5 and -10 are covered by the same test.
        const int px = frames[k - 1].first;
        ASSERT_EQ(fy, frames[k - 1].second + (px % 5 == 0 ? c.y_change : 0)) << c.name << " after x " << px;
      }
      // For the left plane the near frames are x = 357 down to 320, which makes 38. At x = 320 the
      // plane is 64 rows down, 64 - 27 = 37 from the moon, and still counts; the next frame is 38
      // rows away. A pass that moved the plane before testing would miss that last frame.
      near_moon += std::abs(fx - 320) <= 37 && std::abs(fy - rig.scene.moon_y) <= 37;
    }
    EXPECT_GT(near_moon, 0) << c.name;
    EXPECT_EQ(rig.Count(rig.MoonErase()), near_moon + 1) << c.name << ": near the moon, and once at the end";
    EXPECT_EQ(rig.Last(4), rig.RedrawMoonLines()) << c.name;
  }
}

TEST(NightMoonObjects, WedgeFacesRightAndEndsWithoutRedrawingTheMoon) {
  PassRig rig(777);
  RandomGenerator g = rig.m.generator();
  // The order of these four draws follows WedgePass: threshold, height, colour, radius.
  const int threshold = Draw(g, 60, 35);
  const int y = Draw(g, 460, 20);
  const int colour = Draw(g, 15, 1);
  const int radius = Draw(g, 10, 5);
  rig.scene.pause_length = 7;
  rig.scene.moon_x = 101;
  rig.scene.moon_y = static_cast<int16_t>(y);
  WedgePass(rig.m, rig.scene);
  EXPECT_EQ(rig.scene.wedge_threshold, threshold);

  // Both angles negative, as single-precision values.
  const std::string arc = " -1.04719758 -5.23598766";
  const std::string col = std::to_string(colour), r = std::to_string(radius);
  const std::vector<std::string> first_frame{
      "DrawCircle " + P(1, y) + " " + r + " " + col + arc, "FloodFill " + P(0, y) + " " + col + " " + col, "Pause 7",
      "DrawCircle " + P(1, y) + " " + r + " 0" + arc,      "FloodFill " + P(0, y) + " 0 0",                  "Pause 7",
  };
  ASSERT_GE(rig.trace.lines.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(rig.trace.lines.begin(), rig.trace.lines.begin() + 6), first_frame);
  int frames = 0;
  std::string last_frame;
  for (const auto& line : rig.trace.lines) {
    // The space before the colour keeps colour 5 from matching 15, and the erasing lines have
    // colour 0, which is never drawn for a wedge. So each frame counts once.
    if (line.ends_with(" " + col + arc)) {
      ++frames;
      last_frame = line;
    }
  }
  // From x = 1 to 653 in steps of 4: 652 / 4 + 1 = 164.
  EXPECT_EQ(frames, 164);
  EXPECT_EQ(last_frame, "DrawCircle " + P(653, y) + " " + r + " " + col + arc);
  // x = 77, 81, ..., 125 lie within 25 of the moon.
  EXPECT_EQ(rig.Count(rig.MoonErase()), 13);
  // Ending in the pause of the last erasing is the proof that no moon redraw follows, unlike after
  // the planes, the streak and the saucer.
  EXPECT_EQ(rig.trace.lines.back(), "Pause 7");
}

// What a streak is to draw from a generator state: its first length, drift
// and start, and the start and length it keeps after any redraws.
struct StreakPlan {
  int first_length = 0, wait = 0, drift = 0, start_x = 0, first_start_y = 0;
  int start_y = 0, length = 0;
  bool redrawn = false;
  bool redrawn_to_300 = false;  // a redraw gave start y + length = 300, not accepted
};
// Repeats the draws of StreakPass without drawing, so a test can search for a state that leads to
// a wanted case. The order of the draws must stay the same as in the pass.
StreakPlan PlanStreak(uint32_t state) {
  RandomGenerator g;
  g.set_state(state);
  StreakPlan p;
  p.first_length = Draw(g, 175, 1);
  p.wait = Draw(g, 500, 3);
  // The size is 0 to 3 and the sign comes from the first length: even gives minus, odd gives plus.
  // It is not worked out again if the length is redrawn, so the two can disagree.
  p.drift = Draw(g, 4, 0) * (p.first_length % 2 == 0 ? -1 : 1);
  // The value isn't needed, but the draw must be made to keep the sequence in step.
  Draw(g, 20, 1);  // the next threshold
  p.start_x = Draw(g, 640, 1);
  p.first_start_y = p.start_y = Draw(g, 200, 1);
  p.length = p.first_length;
  // The two limits differ. A first choice with the sum 300, such as 200 + 100, is kept, while a
  // redraw has to come below 300. A redraw also takes the start first and then the length, the
  // reverse of the first choice.
  if (p.start_y + p.length > 300) {
    p.redrawn = true;
    do {
      p.start_y = Draw(g, 200, 1);
      p.length = Draw(g, 175, 1);
      p.redrawn_to_300 |= p.start_y + p.length == 300;
    } while (p.start_y + p.length >= 300);
  }
  return p;
}

TEST(NightMoonObjects, StreakFallsWithTheDriftOfItsFirstLength) {
  struct Case {
    const char* name;
    std::function<bool(const StreakPlan&)> wanted;
  };
  const Case cases[] = {
      {"length 1", [](const StreakPlan& p) { return p.length == 1 && !p.redrawn; }},
      {"start y + length exactly 300 is kept",
       [](const StreakPlan& p) { return p.first_start_y + p.first_length == 300 && p.drift != 0; }},
      {"a redraw to exactly 300 is drawn again", [](const StreakPlan& p) { return p.redrawn_to_300; }},
      {"even first length, odd redrawn length: drift to the right",
       [](const StreakPlan& p) { return p.redrawn && p.first_length % 2 == 0 && p.length % 2 == 1 && p.drift != 0; }},
      {"odd first length, even redrawn length: drift to the left",
       [](const StreakPlan& p) { return p.redrawn && p.first_length % 2 == 1 && p.length % 2 == 0 && p.drift != 0; }},
  };
  for (const Case& c : cases) {
    // Tries states at intervals of 101 until the plan shows the wanted case. If none does, the
    // ASSERT below names the case.
    uint32_t state = 1;
    while (state < (1u << 24) && !c.wanted(PlanStreak(state))) state += 101;
    ASSERT_LT(state, 1u << 24) << c.name;
    const StreakPlan plan = PlanStreak(state);
    // Starts from the same state that was planned, so the pass makes exactly the draws in `plan`.
    PassRig rig(state);
    // The moon on the streak's first pixel: that pixel stays white when erased.
    rig.scene.moon_x = static_cast<int16_t>(plan.start_x);
    rig.scene.moon_y = static_cast<int16_t>(plan.start_y);
    StreakPass(rig.m, rig.scene);

    struct Dot {
      int colour, x, y;
    };
    std::vector<Dot> drawn, erased;
    int colour = -1;
    // The long pause divides the streak in two: points before it are drawn, points after it are
    // erased.
    bool erasing = false;
    std::vector<std::string> pauses;
    for (const auto& line : rig.trace.lines) {
      const auto f = Fields(line);
      if (f[0] == "SetColor") colour = std::stoi(f[1]);
      if (f[0] == "PlotPoint") (erasing ? erased : drawn).push_back({colour, std::stoi(f[1]), std::stoi(f[2])});
      if (line == "Pause 20000") erasing = true;
      if (f[0] == "Pause" && pauses.size() < 2) pauses.push_back(line);
    }
    ASSERT_EQ(drawn.size(), static_cast<size_t>(plan.length)) << c.name;
    ASSERT_EQ(erased.size(), drawn.size()) << c.name;
    for (size_t k = 0; k < drawn.size(); ++k) {
      // One row down for each pixel, and drift columns to the left; a negative drift therefore
      // moves to the right.
      const int x = plan.start_x - static_cast<int>(k) * plan.drift, y = plan.start_y + static_cast<int>(k);
      EXPECT_TRUE(drawn[k].x == x && drawn[k].y == y && drawn[k].colour == 15) << c.name << " pixel " << k;
      // Erasing restores white within 3 pixels of the moon's centre in both directions. With drift
      // 0 these are pixels 0 to 3; with drift 3 just pixels 0 and 1, since pixel 2 is already 6
      // columns away.
      const bool on_moon = std::abs(x - plan.start_x) < 4 && std::abs(y - plan.start_y) < 4;
      EXPECT_TRUE(erased[k].x == x && erased[k].y == y && erased[k].colour == (on_moon ? 15 : 0))
          << c.name << " erased pixel " << k;
    }
    if (drawn.size() >= 2) {
      const int dx = drawn[1].x - drawn[0].x;
      EXPECT_EQ(dx, -plan.drift) << c.name;
      if (plan.first_length % 2 == 0) {
        EXPECT_GE(dx, 0) << c.name;
      } else {
        EXPECT_LE(dx, 0) << c.name;
      }
    }
    EXPECT_EQ(pauses[0], "Pause " + std::to_string(plan.wait)) << c.name;
    // The wait is at least 3, so its third is at least 1 and always less than the wait itself. The
    // pauses of drawing and erasing thus can't be confused in the count.
    EXPECT_EQ(rig.Count("Pause " + std::to_string(plan.wait / 3)), plan.length) << c.name << ": erasing waits a third";
    EXPECT_EQ(rig.Last(4), rig.RedrawMoonLines()) << c.name;
  }
}

TEST(NightMoonObjects, SaucerRedrawsTheMoonOnlyAtExactly11Left11Above) {
  struct Case {
    const char* name;
    int dx, dy;  // the moon's offset from the hit position
    int redraws;
  };
  const Case cases[] = {
      {"hit", 0, 0, 2},
      {"one column further", 1, 0, 1},
      {"one row further", 0, 1, 1},
  };
  for (const Case& c : cases) {
    PassRig rig(31337);
    RandomGenerator g = rig.m.generator();
    const int threshold = Draw(g, 20, 10);
    // At least 25, so the saucer is sure to reach frame 20, where the moon is placed. One row down
    // for every three columns gives y0 + 20 / 3 = y0 + 6 there.
    const int distance = Draw(g, 100, 25);
    const int y0 = Draw(g, 200, 15);
    // After frame 20 the saucer stands at (20, y0 + 6).
    rig.scene.moon_x = static_cast<int16_t>(20 + 11 + c.dx);
    // A hit needs both distances at once. With the moon one column further, the saucer is at x =
    // 21 when the columns fit, but then already at y0 + 7, so just the redraw at the end remains.
    rig.scene.moon_y = static_cast<int16_t>(y0 + 6 + 11 + c.dy);
    SaucerPass(rig.m, rig.scene);
    EXPECT_EQ(rig.scene.saucer_threshold, threshold) << c.name;
    EXPECT_EQ(rig.Count(rig.MoonErase()), c.redraws) << c.name;
    EXPECT_EQ(rig.Last(4), rig.RedrawMoonLines()) << c.name;

    // The first frame: the white body, its black line, the light at y - 10.
    ASSERT_GE(rig.trace.lines.size(), 6u);
    const std::vector<std::string> first{
        "DrawCircle " + P(1, y0) + " 20 15 0.400000006", "FloodFill " + P(1, y0) + " 15 15",
        "DrawLine " + P(-19, y0) + " " + P(21, y0) + " 0", "DrawCircle " + P(1, y0 - 10) + " 2 4",
        "FloodFill " + P(1, y0 - 10) + " 4 4",
    };
    EXPECT_EQ(std::vector<std::string>(rig.trace.lines.begin(), rig.trace.lines.begin() + 5), first) << c.name;

    // The beam from one column past the last frame, its spot growing in 15 colours.
    const int x = distance + 1, y = y0 + distance / 3;
    int spot = 0;
    for (size_t k = 0; k < rig.trace.lines.size(); ++k) {
      const auto f = Fields(rig.trace.lines[k]);
      // Waits for the beam in the next colour. The saucer's own black line has colour 0 and never
      // matches, and f[5] is read only once the line is known to be a DrawLine.
      if (f[0] != "DrawLine" || f[5] != std::to_string(spot + 1)) continue;
      ++spot;
      EXPECT_EQ(P(std::stoi(f[1]), std::stoi(f[2])), P(x, y)) << c.name << " beam " << spot;
      const int tx = std::stoi(f[3]), ty = std::stoi(f[4]);
      EXPECT_TRUE(tx >= y && tx <= 479 && ty >= 300 && ty <= 464) << c.name << " target " << P(tx, ty);
      ASSERT_LT(k + 4, rig.trace.lines.size());
      // The spot's radius follows its colour: 5 for colour 1 up to 19 for colour 15.
      EXPECT_EQ(rig.trace.lines[k + 2], "DrawCircle " + P(tx, ty) + " " + std::to_string(spot + 4) + " " + f[5]);
      EXPECT_EQ(rig.trace.lines[k + 4], "Pause 28000");
      if (spot == 15) break;
    }
    EXPECT_EQ(spot, 15) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Soak

// Follows the new stars from the first pass boundary it sees: each pass's 13
// share one colour, and the passes go 7, 3, 1, 7, ...
class StarCycleChecker : public TraceSink {
 public:
  void WriteLine(const std::string& line) override {
    if (StartsWith(line, "Randomize ")) {
      // Judges the pass that just ended, before its colour becomes previous_. The part of a pass
      // before the first Randomize is skipped because following_ is still false, and the first
      // full pass has no predecessor to compare with if no colour was seen before it.
      if (following_ && (count_ != 13 || (previous_ != 0 && colour_ != Following(previous_)))) {
        ++faults;
      }
      if (following_) ++passes;
      following_ = true;
      previous_ = colour_;
      count_ = 0;
    } else if (following_ && (line == "SetColor 7" || line == "SetColor 3" || line == "SetColor 1")) {
      const int colour = line.back() - '0';
      if (count_ > 0 && colour != colour_) ++faults;
      colour_ = colour;
      ++count_;
    }
  }
  int passes = 0;
  int faults = 0;

 private:
  static int Following(int colour) { return colour == 7 ? 3 : colour == 3 ? 1 : 7; }
  bool following_ = false;
  int count_ = 0, colour_ = 0, previous_ = 0;
};

TEST(NightMoonSoak, RunsAVirtualHourAndItsStarsStillCycle) {
  TestHost host;
  Machine m(host);
  StarCycleChecker stars;
  constexpr int64_t kMinute = 60LL * Machine::kFramesPerSecond;
  // Untraced for speed, then followed through the last minute.
  host.DoAt(59 * kMinute, [&] { m.set_trace(&stars); });
  // Frame 60 * kMinute lies exactly 3600 s after the start, which is why the time checked below
  // can't be less than an hour.
  host.PressAt(60 * kMinute, KeyPress{Key::Character, 'x'});
  int16_t delay = 1000;
  EXPECT_NO_THROW(m.RunEffect([&] { NightMoon(m, delay); }));
  EXPECT_GE(m.now_ns(), 3600LL * 1'000'000'000);
  EXPECT_EQ(m.display().mode(), DisplayMode::Text80x25) << "ended by the key";
  // Also guards the next check: without passes, zero faults would say nothing.
  EXPECT_GT(stars.passes, 50);
  EXPECT_EQ(stars.faults, 0);
}

}  // namespace
}  // namespace glimpt

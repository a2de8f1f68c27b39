// Trigonometry, Pixels 'R' Us and Moving Targets: the shape of a rosette and
// the angle it hands on, the row wipe; pixel colours, off-screen points and
// the wipe every 6000; rings grown and erased, the clear on a key; and Delay
// read at every pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "machine/random.h"
#include "machine/time_of_day.h"
#include "machine/trace_format.h"
#include "effect_trace_support.h"
#include "effects/effects.h"

namespace glimpt {
namespace {

using testing::ClockAt;
using testing::EffectRig;
using testing::LinesOf;
using testing::NumbersOf;
using testing::StartsWith;

// Each effect runs to its end on an EffectRig, and the text trace it leaves is then compared with
// values worked out separately. A hook on the trace sees every line as it is written, and there
// the tests count steps, look at the page and press the key that ends the run. For exact
// coordinates, a second generator is seeded from the traced Randomize line and makes the same
// draws in the same order, so the Draw helpers must match the effect's own order of calls. The
// Find helpers search for start times whose draws hit a wanted value.
const std::string kTriangleLine = "DrawTurtle \"F50 L100 E50\"";
const std::string kKeyLine = "PollKey \"x\"";

// A generator in the state the effect's own Randomize left it in.
RandomGenerator SeededAsTraced(const std::vector<std::string>& lines) {
  // The number is parsed from the tenth character on, the length of "Randomize " with its blank.
  // The first such line wins, and the generator comes back with no draw taken yet. Without one the
  // test is marked as failed but goes on with an unseeded generator.
  RandomGenerator g;
  for (const std::string& line : lines) {
    if (StartsWith(line, "Randomize ")) {
      g.Randomize(std::strtod(line.c_str() + 10, nullptr));
      return g;
    }
  }
  ADD_FAILURE() << "no Randomize in the trace";
  return g;
}

// This compares attributes, not palette colours: black here means attribute 0 at each pixel of the
// page.
bool AllBlack(const Page& page) {
  return std::all_of(page.pixels.begin(), page.pixels.end(), [](uint8_t p) { return p == 0; });
}

// Presses 'x' at the next frame boundary: the effect sees it at its next key
// test from then on.
void PressSoon(EffectRig& rig) { rig.host.PressAt(rig.machine.frame_index() + 1, KeyPress{Key::Character, 'x'}); }

// The index of the first line at or after `from` that equals `line`.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, size_t from = 0) {
  // A line that is not found gives lines.size(), so callers check the result against the size
  // before they index with it.
  return static_cast<size_t>(std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line) -
                             lines.begin());
}

// ---------------------------------------------------------------------------
// Trigonometry

struct RosetteDraws {
  int16_t x = 0, y = 0, a = 0, colour = 0;
};

// The four draws must stay separate statements in this order, since each takes the next number of
// the sequence. Rounding makes the upper ends reachable: 0.99 * 15 + 1 is 15.85 and gives colour
// 16, and in the same way a can be 37, x 640 and y 350.
RosetteDraws DrawRosette(RandomGenerator& g) {
  RosetteDraws r;
  r.x = RoundToInt(g.Next() * 639 + 1);
  r.y = RoundToInt(g.Next() * 349 + 1);
  r.a = RoundToInt(g.Next() * 36 + 1);
  r.colour = RoundToInt(g.Next() * 15 + 1);
  return r;
}

// The delay goes on by reference, so a change made during the run reaches the effect. A literal
// such as 1 binds to a temporary that lives until the call returns, which is long enough because
// the effect runs inside it.
void RunTrigonometry(EffectRig& rig, const int16_t& delay) {
  rig.machine.RunEffect([&] { Trigonometry(rig.machine, delay); });
}

// A start time whose first rosette has the draws `want` asks for; a key
// waiting at the start ends each trial run after its first triangle.
int64_t FindTrigonometryClock(const std::function<bool(const RosetteDraws&)>& want) {
  // The effect is really run for each hundredth of a second tried, because the seed is taken from
  // its trace and not assumed to equal the start time. A test that uses the result must start its
  // rig at the same clock and speed to get the same draws. 200,000 tries cover a little over 33
  // minutes of clock time.
  const int64_t from = ClockAt(12, 0, 0);
  for (int64_t clock = from; clock < from + 200'000; ++clock) {
    EffectRig rig(clock);
    rig.PressKeyNow();
    RunTrigonometry(rig, 1);
    RandomGenerator g = SeededAsTraced(rig.trace.lines);
    if (want(DrawRosette(g))) return clock;
  }
  ADD_FAILURE() << "no start found";
  return from;
}

// The angle of a "DrawTurtle \"TA=<angle>;\"" line, or nothing.
std::optional<double> TurnAngleOf(const std::string& line) {
  // The parse stops at the semicolon after the angle. The plain triangle line begins with F50 and
  // not TA=, so it gives nothing, which is how turned steps are told from the triangles
  // themselves.
  const std::string prefix = "DrawTurtle \"TA=";
  if (!StartsWith(line, prefix)) return std::nullopt;
  return std::strtod(line.c_str() + prefix.size(), nullptr);
}

// With a at 35 the angles are 0, 35, ... 350, which is 11 turned triangles and the unturned first
// one: 12. With a at 24 they run from 0 to 360, 16 and the first: 17. From 36 up the step is 1, so
// 361 and the first make 362.
struct RosetteCase {
  const char* name;
  int16_t a;
  int step;
  int triangles;  // the first one and the turned ones
};

// The run lasts just into its second rosette: the first gives the triangles to count, the second
// shows which angle it starts with.
TEST(Trigonometry, RosetteHasOneTrianglePerStepUpTo360AndHandsItsLastAngleOn) {
  const RosetteCase cases[] = {
      {"a 35", 35, 35, 12}, {"a 36", 36, 1, 362}, {"a 37", 37, 1, 362}, {"a 1", 1, 1, 362}, {"a 24", 24, 24, 17},
  };
  for (const RosetteCase& c : cases) {
    const int64_t clock = FindTrigonometryClock([&](const RosetteDraws& r) { return r.a == c.a; });
    EffectRig rig(clock);
    int plot_points = 0;
    bool first_triangle_seen = false;
    // Both start at -1 because an empty value is a real answer here: it means the turtle has no
    // angle set. A hook that never fired therefore cannot pass for an unturned triangle.
    std::optional<int> angle_at_first_triangle = -1;
    std::optional<int> angle_at_next_rosette = -1;
    rig.trace.on_line = [&](const std::string& line) {
      if (StartsWith(line, "PlotPoint ")) ++plot_points;
      if (line != kTriangleLine) return;
      // The trace line is written before the triangle is drawn.
      if (!first_triangle_seen) {
        first_triangle_seen = true;
        angle_at_first_triangle = rig.machine.display().turtle_angle();
      } else if (plot_points == 2 && angle_at_next_rosette == -1) {
        angle_at_next_rosette = rig.machine.display().turtle_angle();
        PressSoon(rig);
      }
    };
    RunTrigonometry(rig, 1);

    const std::vector<std::string>& lines = rig.trace.lines;
    RandomGenerator g = SeededAsTraced(lines);
    const RosetteDraws draws = DrawRosette(g);
    // The run's own draws locate the rosette's point in the trace; everything up to the next
    // PlotPoint line belongs to that rosette, apart from the SetColor just before that point.
    const size_t begin = IndexOf(lines, "PlotPoint " + std::to_string(draws.x) + " " + std::to_string(draws.y) + " -1");
    ASSERT_LT(begin, lines.size()) << c.name << ": the rosette's point";
    size_t end = begin + 1;
    while (end < lines.size() && !StartsWith(lines[end], "PlotPoint ")) ++end;
    ASSERT_LT(end, lines.size()) << c.name << ": the next rosette began";

    ASSERT_EQ(lines[begin + 1], kTriangleLine) << c.name << ": the first triangle follows the point, unturned anew";
    std::vector<double> angles;
    int triangles = 1;
    for (size_t i = begin + 2; i < end; ++i) {
      const std::optional<double> angle = TurnAngleOf(lines[i]);
      if (!angle) continue;
      angles.push_back(*angle);
      // The two lines after a turn are read below, so they must exist within this rosette.
      ASSERT_LT(i + 2, end) << c.name;
      EXPECT_EQ(lines[i + 1], kTriangleLine) << c.name << " after TA=" << *angle;
      EXPECT_EQ(lines[i + 2], "Pause 1") << c.name << " after TA=" << *angle;
      ++triangles;
    }
    EXPECT_EQ(triangles, c.triangles) << c.name;
    // The loop includes 360 when the step lands on it: step 24 ends at 360, step 35 ends at 350.
    // The last entry is also the angle that the next rosette must start with.
    std::vector<double> expected_angles;
    for (int t = 0; t <= 360; t += c.step) expected_angles.push_back(t);
    EXPECT_EQ(angles, expected_angles) << c.name;
    // The next rosette's colour comes before its point; before that, the
    // pause after the last triangle and the one after the rosette.
    EXPECT_TRUE(StartsWith(lines[end - 1], "SetColor ")) << c.name;
    EXPECT_EQ(lines[end - 2], "Pause 1") << c.name << ": a pause after the rosette";
    EXPECT_EQ(lines[end - 3], "Pause 1") << c.name;
    EXPECT_EQ(lines[end - 4], kTriangleLine) << c.name;

    EXPECT_EQ(angle_at_first_triangle, std::nullopt) << c.name << ": the run's first triangle is not turned";
    EXPECT_EQ(angle_at_next_rosette, std::optional<int>(static_cast<int>(expected_angles.back())))
        << c.name << ": the next rosette's first triangle keeps the old angle";
  }
}

// The search also asks for x below 640 and y below 350, since the draws can reach 640 and 350, and
// the point's pixel is read back from the page. The waiting key ends the run after one triangle,
// so exactly one SetColor is expected.
TEST(Trigonometry, DrawnColour16ShowsAsAttribute1) {
  const int64_t clock =
      FindTrigonometryClock([](const RosetteDraws& r) { return r.colour == 16 && r.x < 640 && r.y < 350; });
  EffectRig rig(clock);
  rig.PressKeyNow();
  RunTrigonometry(rig, 1);
  RandomGenerator g = SeededAsTraced(rig.trace.lines);
  const RosetteDraws draws = DrawRosette(g);

  EXPECT_EQ(LinesOf(rig.trace.lines, "SetColor"), std::vector<std::string>{"SetColor 1"});
  const Page& page = rig.machine.display().shown_page();
  EXPECT_EQ(page.At(draws.x, draws.y), 1) << "the rosette's point";
  int lit = 0;
  for (uint8_t p : page.pixels) {
    ASSERT_TRUE(p == 0 || p == 1) << "attribute " << int{p};
    // The assertion above allows just 0 and 1, so this sum is the number of lit pixels.
    lit += p;
  }
  EXPECT_GT(lit, 100) << "the first triangle is drawn in attribute 1";
}

struct WipeCase {
  const char* name;
  std::optional<int> key_at_row;  // the row whose line presses a key
};

// Two runs share one start time: in one the key comes at row 100, in the other no key comes until
// the wipe is over and the second cycle has begun.
TEST(Trigonometry, AfterFortyRosettesRowsAreWipedTopDownUntilAKey) {
  const WipeCase cases[] = {{"key during the wipe", 100}, {"whole wipe", std::nullopt}};
  for (const WipeCase& c : cases) {
    EffectRig rig(ClockAt(15, 30, 0));
    int plot_points = 0;
    int rosettes_before_wipe = -1;
    Page before_wipe;
    bool black_at_next_cycle = false;
    rig.trace.on_line = [&](const std::string& line) {
      if (StartsWith(line, "PlotPoint ")) {
        // Point 41 is the first of the next cycle. Its trace line comes before the point is drawn,
        // so the page is still just as the wipe left it.
        if (++plot_points == 41) {
          black_at_next_cycle = AllBlack(rig.machine.display().shown_page());
          PressSoon(rig);
        }
      } else if (StartsWith(line, "DrawLine ")) {
        // Only the first wipe line takes the snapshot, before row 0 is drawn over. The comparison
        // of the rows that were not wiped depends on that moment.
        if (rosettes_before_wipe < 0) {
          rosettes_before_wipe = plot_points;
          before_wipe = rig.machine.display().shown_page();
        }
        if (c.key_at_row && line == "DrawLine 0 " + std::to_string(*c.key_at_row) + " 640 " +
                                        std::to_string(*c.key_at_row) + " 0") {
          PressSoon(rig);
        }
      }
    };
    RunTrigonometry(rig, 1);

    EXPECT_EQ(rosettes_before_wipe, 40) << c.name;
    const std::vector<std::string>& lines = rig.trace.lines;
    const size_t first = IndexOf(lines, "DrawLine 0 0 640 0 0");
    ASSERT_LT(first, lines.size()) << c.name;
    int rows = 0;
    // Each row takes two trace lines, the line and its pause, hence the step of 2. The loop ends
    // at the first other line, the key or the next cycle, and leaves the number of wiped rows in
    // `rows`.
    for (size_t i = first; i < lines.size() && StartsWith(lines[i], "DrawLine "); i += 2, ++rows) {
      ASSERT_EQ(lines[i], "DrawLine 0 " + std::to_string(rows) + " 640 " + std::to_string(rows) + " 0") << c.name;
      ASSERT_EQ(lines[i + 1], "Pause 1") << c.name << " row " << rows;
    }
    EXPECT_EQ(lines.back(), kKeyLine) << c.name;

    const Page& page = rig.machine.display().shown_page();
    if (c.key_at_row) {
      // The key arrives at a frame boundary after row 100's line is written, so the exact last row
      // is not fixed: row 100 must be wiped, and the wipe must stop before row 350.
      EXPECT_GT(rows, *c.key_at_row) << c.name;
      ASSERT_LT(rows, 350) << c.name << ": the key ends the wipe";
      EXPECT_EQ(lines[lines.size() - 2], "Pause 1") << c.name << ": the key is seen before the next row";
      for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
          const uint8_t want = y < rows ? 0 : before_wipe.At(x, y);
          ASSERT_EQ(page.At(x, y), want) << c.name << " at (" << x << ", " << y << ")";
        }
      }
      // Without this the comparison above would prove little: if the lower part had been black
      // already, a wipe of the whole screen would look the same.
      EXPECT_FALSE(std::all_of(before_wipe.pixels.begin() + rows * 640, before_wipe.pixels.end(),
                               [](uint8_t p) { return p == 0; }))
          << c.name << ": rosettes below the wiped rows";
    } else {
      EXPECT_EQ(rows, 350) << c.name;
      EXPECT_TRUE(black_at_next_cycle) << c.name << ": the next cycle starts on a black screen";
    }
  }
}

// ---------------------------------------------------------------------------
// Pixels 'R' Us

void RunPixels(EffectRig& rig, const int16_t& delay) {
  rig.machine.RunEffect([&] { PixelsRUs(rig.machine, delay); });
}

bool IsWipeLine(const std::string& line) { return StartsWith(line, "DrawLine "); }

// The run goes past two wipes, so that the count is seen to start again after the first.
TEST(PixelsRUs, ColoursCycleAndEvery6000thPointIncludingOffScreenOnesWipes) {
  EffectRig rig(ClockAt(8, 15, 0));
  int plot_points = 0;
  std::vector<bool> black_before;  // per wipe: the page is black when the next point comes
  rig.trace.on_line = [&](const std::string& line) {
    if (!StartsWith(line, "PlotPoint ")) return;
    ++plot_points;
    // Points 6001 and 12001 are the first after each wipe, and they are looked at before they are
    // drawn.
    if (plot_points == 6001 || plot_points == 12001) black_before.push_back(AllBlack(rig.machine.display().shown_page()));
    if (plot_points == 12001) PressSoon(rig);
  };
  RunPixels(rig, 1);
  const std::vector<std::string>& lines = rig.trace.lines;

  // Every point as drawn: the real coordinates taken to the nearest pixel.
  RandomGenerator g = SeededAsTraced(lines);
  int n = 0;
  int off_screen_before_first_wipe = 0;
  std::vector<int> points_before_wipe;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (StartsWith(lines[i], "SetColor ")) {
      ++n;
      // The cycle has 15 colours and leaves out 0: pixel 1 gets 1, pixel 15 gets 15 and pixel 16
      // gets 1 again.
      ASSERT_EQ(lines[i], "SetColor " + std::to_string((n - 1) % 15 + 1)) << "pixel " << n;
      ASSERT_LT(i + 3, lines.size());
      // x must be drawn before y, in statements of their own, to keep step with the effect. The
      // factors 641 and 481 are larger than the 640 by 480 screen, so some points fall just past
      // its right or bottom edge.
      const float x = 641 * g.Next();
      const float y = 481 * g.Next();
      const int64_t px = NearestPixel(x);
      const int64_t py = NearestPixel(y);
      ASSERT_EQ(lines[i + 1], "PlotPoint " + std::to_string(px) + " " + std::to_string(py) + " -1") << "pixel " << n;
      ASSERT_EQ(lines[i + 2], "Pause 1") << "pixel " << n;
      // Such points must turn up among the first 6000, or the exact wipe positions could not show
      // that they are counted.
      if (n <= 6000 && (px >= 640 || py >= 480)) ++off_screen_before_first_wipe;
      if (IsWipeLine(lines[i + 3])) {
        points_before_wipe.push_back(n);
        // The wipe goes by columns from left to right, one line for each of the 640, with no pause
        // between them.
        for (int w = 0; w < 640; ++w) {
          ASSERT_EQ(lines.at(i + 3 + w), "DrawLine " + std::to_string(w) + " 0 " + std::to_string(w) + " 480 0")
              << "wipe after pixel " << n;
        }
      }
    }
  }
  EXPECT_GT(n, 12000);
  EXPECT_GT(off_screen_before_first_wipe, 0) << "the off-screen points are among those counted";
  EXPECT_EQ(points_before_wipe, (std::vector<int>{6000, 12000}));
  EXPECT_EQ(black_before, (std::vector<bool>{true, true}));
  EXPECT_EQ(lines.back(), kKeyLine);
}

// The key is pressed at the tenth wipe line, yet the wipe is not cut short, unlike the one in
// Trigonometry.
TEST(PixelsRUs, KeyDuringTheWipeEndsTheEffectRightAfterIt) {
  EffectRig rig(ClockAt(8, 15, 0));
  int wipe_lines = 0;
  rig.trace.on_line = [&](const std::string& line) {
    if (IsWipeLine(line) && ++wipe_lines == 10) PressSoon(rig);
  };
  RunPixels(rig, 1);
  const std::vector<std::string>& lines = rig.trace.lines;
  ASSERT_GE(lines.size(), 641u);
  EXPECT_EQ(lines.back(), kKeyLine);
  // The last 641 lines are the 640 wipe lines and then the key; the bound i + 1 leaves the key
  // line out.
  for (size_t i = lines.size() - 641; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(IsWipeLine(lines[i])) << "line " << i << ": " << lines[i];
  }
  EXPECT_EQ(wipe_lines, 640);
  EXPECT_TRUE(AllBlack(rig.machine.display().shown_page()));
}

// ---------------------------------------------------------------------------
// Moving Targets

struct TargetDraws {
  int16_t x = 0, y = 0, largest_radius = 0, colour = 0;
};

// The colour is floored where a rosette's is rounded: 0.99 * 15 + 1 is 15.85 and gives 15 here, so
// 16 does not occur. The radius is rounded and reaches both 15 and 115.
TargetDraws DrawTarget(RandomGenerator& g) {
  TargetDraws t;
  t.x = RoundToInt(g.Next() * 320 + 1);
  t.y = RoundToInt(g.Next() * 200 + 1);
  t.largest_radius = RoundToInt(g.Next() * 100 + 15);
  t.colour = static_cast<int16_t>(Floor(g.Next() * 15 + 1));
  return t;
}

int16_t DrawRingColour(RandomGenerator& g) { return static_cast<int16_t>(Floor(g.Next() * 15 + 1)); }

// The effect seeds before anything else, at the start time itself.
int64_t FindTargetClock(const std::function<bool(const TargetDraws&)>& want) {
  // Here no trial run is needed: the start time is the seed, so a million candidates cost only a
  // few draws each. The growth test checks this against the traced Randomize line.
  const int64_t from = ClockAt(10, 0, 0);
  for (int64_t clock = from; clock < from + 1'000'000; ++clock) {
    RandomGenerator g;
    g.Randomize(SecondsOfHundredths(clock));
    if (want(DrawTarget(g))) return clock;
  }
  ADD_FAILURE() << "no start found";
  return from;
}

void RunTargets(EffectRig& rig, const int16_t& delay) {
  rig.machine.RunEffect([&] { MovingTargets(rig.machine, delay); });
}

std::string CircleLine(const TargetDraws& t, int radius, int attr) {
  return "DrawCircle " + std::to_string(t.x) + " " + std::to_string(t.y) + " " + std::to_string(radius) + " " +
         std::to_string(attr);
}

// 15 and 115 are the two ends of the radius range. One whole target is compared line by line, then
// the start of the next.
TEST(MovingTargets, TargetGrowsItsRingsInNewColoursAndErasesThemFromTheOutside) {
  const int16_t radii[] = {15, 115};
  for (const int16_t largest : radii) {
    const int64_t clock = FindTargetClock([&](const TargetDraws& t) { return t.largest_radius == largest; });
    EffectRig rig(clock);
    bool erasing = false;
    // It stays empty until a coloured ring follows the erasing, so the final comparison with true
    // also fails if no second target ever came.
    std::optional<bool> black_at_next_target;
    rig.trace.on_line = [&](const std::string& line) {
      if (!StartsWith(line, "DrawCircle ")) return;
      const bool black = NumbersOf(line).at(3) == 0;
      if (black) erasing = true;
      if (!black && erasing && !black_at_next_target) {
        black_at_next_target = AllBlack(rig.machine.display().shown_page());
        PressSoon(rig);
      }
    };
    RunTargets(rig, 1);
    const std::vector<std::string>& lines = rig.trace.lines;
    EXPECT_EQ(lines.at(0), "Randomize " + TraceReal(SecondsOfHundredths(clock))) << "radius " << largest;

    RandomGenerator g = SeededAsTraced(lines);
    const TargetDraws t = DrawTarget(g);
    ASSERT_EQ(t.largest_radius, largest);
    std::vector<std::string> expected;
    // The first ring has the target's own colour; each later one has the colour drawn after the
    // ring before it. The extra pause after each phase makes 4 * largest + 2 lines in all: 62 for
    // radius 15, 462 for 115.
    for (int16_t r = 1, colour = t.colour; r <= largest; ++r) {
      expected.push_back(CircleLine(t, r, colour));
      colour = DrawRingColour(g);
      expected.push_back("Pause 1");
    }
    expected.push_back("Pause 1");
    for (int r = largest; r >= 1; --r) {
      expected.push_back(CircleLine(t, r, 0));
      expected.push_back("Pause 1");
    }
    expected.push_back("Pause 1");
    const size_t begin = IndexOf(lines, CircleLine(t, 1, t.colour));
    // This must hold before the slice is taken, or its iterators would run past the end. It also
    // catches a first ring that was not found, as begin is then the size itself.
    ASSERT_LE(begin + expected.size(), lines.size()) << "radius " << largest;
    const std::vector<std::string> target(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                                          lines.begin() + static_cast<std::ptrdiff_t>(begin + expected.size()));
    EXPECT_EQ(target, expected) << "radius " << largest;
    ASSERT_LT(begin + expected.size(), lines.size());
    EXPECT_TRUE(StartsWith(lines[begin + expected.size()], "DrawCircle ")) << "the next target follows";
    EXPECT_EQ(NumbersOf(lines[begin + expected.size()]).at(2), 1) << "it starts with radius 1";
    EXPECT_EQ(black_at_next_target, true) << "radius " << largest << ": nothing is left of the target";
  }
}

struct KeyCase {
  const char* name;
  bool while_erasing;
  int circle;  // the circle of that phase whose line presses the key
};

TEST(MovingTargets, KeyClearsTheScreenAndEndsTheEffect) {
  const KeyCase cases[] = {{"while growing", false, 5}, {"while erasing", true, 3}};
  for (const KeyCase& c : cases) {
    EffectRig rig(ClockAt(21, 5, 30));
    int circles = 0;
    bool erasing = false;
    rig.trace.on_line = [&](const std::string& line) {
      if (!StartsWith(line, "DrawCircle ")) return;
      const bool black = NumbersOf(line).at(3) == 0;
      // Attribute 0 marks the first erasing ring. The count starts again there, before this ring
      // is counted, so "circle 3" means the third ring erased.
      if (black && !erasing) {
        erasing = true;
        circles = 0;
      }
      if (erasing == c.while_erasing && ++circles == c.circle) PressSoon(rig);
    };
    RunTargets(rig, 1000);
    const std::vector<std::string>& lines = rig.trace.lines;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 1], "ClearScreen") << c.name;
    EXPECT_EQ(lines[lines.size() - 2], kKeyLine) << c.name;
    const std::string& last_ring = lines[lines.size() - 3];
    ASSERT_TRUE(StartsWith(last_ring, "DrawCircle ")) << c.name << ": the key is seen right after a ring";
    // Only the phase of the last ring is checked, not its number, since the key arrives at a frame
    // boundary after the chosen ring's line.
    EXPECT_EQ(NumbersOf(last_ring).at(3) == 0, c.while_erasing) << c.name << ": " << last_ring;
    EXPECT_TRUE(AllBlack(rig.machine.display().shown_page())) << c.name;
    EXPECT_EQ(rig.machine.display().mode(), DisplayMode::Ega320x200x16) << c.name;
  }
}

// ---------------------------------------------------------------------------
// All three

struct DelayCase {
  const char* name;
  std::function<void(EffectRig&, const int16_t&)> run;
};

// The delay is changed while the third pause's line is being handed on. That line already holds 3,
// so the first three pauses read 3 and the fourth is the first to read 40.
TEST(TrigPixelsTargets, EveryPauseReadsDelayWhenItStarts) {
  const DelayCase cases[] = {{"Trigonometry", RunTrigonometry}, {"PixelsRUs", RunPixels}, {"MovingTargets", RunTargets}};
  for (const DelayCase& c : cases) {
    EffectRig rig(ClockAt(12, 0, 0));
    int16_t delay = 3;
    int pauses = 0;
    rig.trace.on_line = [&](const std::string& line) {
      if (!StartsWith(line, "Pause ")) return;
      ++pauses;
      if (pauses == 3) delay = 40;  // a nested settings screen changing the value
      if (pauses == 10) PressSoon(rig);
    };
    c.run(rig, delay);
    const std::vector<std::string> seen = LinesOf(rig.trace.lines, "Pause");
    // At least ten pauses ensure that both values were really seen.
    ASSERT_GE(seen.size(), 10u) << c.name;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i], i < 3 ? "Pause 3" : "Pause 40") << c.name << " pause " << i + 1;
    }
  }
}

}  // namespace
}  // namespace glimpt

// 3-D Pillars, 16 Color Prism and Palette Prism: palettes, the line ends and
// colours of the sweeps, where keys are looked for, and settings read at use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/random.h"
#include "effects/effects.h"
#include "effects/records.h"
#include "test_host.h"

namespace glimpt {
namespace {

using glimpt::testing::StartsWith;
using glimpt::testing::TraceRecorder;

// One end point of a drawn line. The coordinates are 64 bits wide and compared member by member,
// so whole ends can go straight into EXPECT_EQ.
struct End {
  int64_t x = 0, y = 0;
  bool operator==(const End&) const = default;
};
// Lets a failed comparison print an end as (x, y). GoogleTest finds it by argument-dependent
// lookup because it sits in the same namespace as End.
std::ostream& operator<<(std::ostream& os, const End& e) { return os << "(" << e.x << ", " << e.y << ")"; }

// One DrawLine entry of the trace, parsed. In the prism effects from is the centre of the fan and
// to is the end that moves along the edge of the screen.
struct Line {
  End from, to;
  int attr = 0;
  int64_t frame = 0;   // the frame its trace line was written in
  // Position in trace.lines, so that a test can look at the entry that follows the line, such as
  // its pause.
  size_t trace_index = 0;
};

// Picks the DrawLine entries out of the trace in the order they were drawn. The index into the
// result is therefore the line number that the tests count sweeps by.
std::vector<Line> DrawLines(const TraceRecorder& trace) {
  std::vector<Line> out;
  for (size_t i = 0; i < trace.lines.size(); ++i) {
    if (!StartsWith(trace.lines[i], "DrawLine ")) continue;
    Line l;
    // The prefix with its space is 9 characters long, so the stream starts at the first number.
    std::istringstream in(trace.lines[i].substr(9));
    in >> l.from.x >> l.from.y >> l.to.x >> l.to.y >> l.attr;
    // The recorder keeps frames parallel to lines: the same index gives the frame of the same
    // entry.
    l.frame = trace.frames[i];
    l.trace_index = i;
    out.push_back(l);
  }
  return out;
}

// Returns the numbers of the first SetPaletteAll entry and ignores later ones. Without such an
// entry the result is empty, which is why callers assert a size of 256 before they index it.
std::vector<int32_t> PaletteLoaded(const TraceRecorder& trace) {
  for (const std::string& line : trace.lines) {
    if (!StartsWith(line, "SetPaletteAll")) continue;
    std::vector<int32_t> values;
    std::istringstream in(line.substr(13));
    // Extraction fails at the end of the entry, which ends the loop, so the number of values comes
    // from the trace and is not assumed here.
    for (int32_t v; in >> v;) values.push_back(v);
    return values;
  }
  return {};
}

// The machine under test with a recording trace; a key 'x' ends the effects.
struct Rig {
  // The order of these members matters: m is built from host and trace from m, and members are
  // initialised in the order of declaration.
  glimpt::testing::TestHost host;
  Machine m{host};
  TraceRecorder trace{m};  // with the frame of every line
  // The prism effects get these members as arguments, and a key handler may assign to them while
  // the effect runs. The tests with nested handlers rely on the effect seeing the new values.
  Settings settings;
  // Starts with all entries zero. The tests also use index 256, one past the 256 colours, as a
  // guard entry.
  PaletteTable palette_table{};

  // The arguments go into settings in the order Delay, ColorInterval, ColorSpeed. The trace is
  // attached here, before an effect can run, so entry 0 is the effect's first step.
  Rig(int16_t delay, int16_t interval, int16_t speed) {
    settings = {delay, interval, speed};
    m.set_trace(&trace);
  }
  // The frame is the host's frame count, the same scale as Line::frame, so a test can tell lines
  // drawn before the key from those drawn after it.
  void PressKeyAt(int64_t frame) { host.PressAt(frame, KeyPress{Key::Character, 'x'}); }
  // This effect takes only the machine and the table; the three numbers given to the constructor
  // do not reach it.
  void RunPillars() {
    m.RunEffect([&] { ThreeDPillars(m, palette_table); });
  }
  void RunSixteen() {
    m.RunEffect([&] { SixteenColorPrism(m, settings.Delay, settings.ColorInterval, settings.ColorSpeed); });
  }
  void RunPalette() {
    m.RunEffect([&] { PalettePrism(m, palette_table, settings.Delay, settings.ColorInterval); });
  }
  // The poll that returned the key must be the last entry, which also proves that nothing was
  // drawn or paused after it. The check for an empty trace comes first because back() needs an
  // element.
  bool EndedByKey() const { return !trace.lines.empty() && trace.lines.back() == "PollKey \"x\""; }
};

// The draws of a generator, as the effects scale them.
struct Draws {
  RandomGenerator g;
  // Scales a draw to a whole number by rounding down: a draw of 0.5 with n = 15 gives 7.5 and so
  // 7. The product is taken in float, and tests add their own lowest value to it.
  int Next(int n) { return static_cast<int>(Floor(g.Next() * static_cast<float>(n))); }
};

// 16 Color Prism seeds from the clock; the rig's clock starts at 12:00:00.00.
Draws SixteenDraws() {
  Draws d;
  // Noon is 12 * 3600 = 43200 seconds after midnight. The calls made on the result must follow the
  // effect's order: centre x, centre y, then colours.
  d.g.Randomize(43200.0);
  return d;
}

// One sweep as expected: its number of lines and its first and last ends.
struct SweepShape {
  // Lines in the sweep, both ends of the edge included: an edge of 640 at interval 1 has 641.
  size_t count;
  End first, last;
};

// Checks that lines[begin...] holds the four sweeps of one fan.
void ExpectFan(const std::vector<Line>& lines, size_t begin, const std::vector<SweepShape>& sweeps,
               const std::string& context) {
  // Index of the first line of the sweep being checked; it moves on by the sweep's count, so an
  // error in one count shows up in the following sweeps too.
  size_t at = begin;
  for (size_t s = 0; s < sweeps.size(); ++s) {
    const SweepShape& shape = sweeps[s];
    // Guards the indexing below. A failed ASSERT leaves only this function, not the test that
    // called it.
    ASSERT_GE(lines.size(), at + shape.count) << context << " sweep " << s + 1;
    EXPECT_EQ(lines[at].to, shape.first) << context << " sweep " << s + 1 << " first end";
    EXPECT_EQ(lines[at + shape.count - 1].to, shape.last) << context << " sweep " << s + 1 << " last end";
    // The progression is even: consecutive ends differ by the same amount.
    for (size_t k = at + 1; k + 1 < at + shape.count; ++k) {
      // The steps before and after line k must agree, which with the first and last ends fixes all
      // ends between them. Sweeps of one or two lines have no such k and skip the loop.
      const End step_a{lines[k].to.x - lines[k - 1].to.x, lines[k].to.y - lines[k - 1].to.y};
      const End step_b{lines[k + 1].to.x - lines[k].to.x, lines[k + 1].to.y - lines[k].to.y};
      ASSERT_EQ(step_a, step_b) << context << " sweep " << s + 1 << " at line " << k - at;
    }
    at += shape.count;
  }
  // Strictly greater, because the first line of the following fan is read next. A run must
  // therefore last a little longer than one fan.
  ASSERT_GT(lines.size(), at) << context << ": the next fan has started";
  EXPECT_EQ(lines[at].to, sweeps[0].first) << context << ": the next fan starts on the top edge again";
  // All lines of a fan start at one centre; a centre drawn anew between sweeps would fail here.
  for (size_t k = begin; k < at; ++k) ASSERT_EQ(lines[k].from, lines[begin].from) << context << " line " << k;
}

// ---------------------------------------------------------------------------
// 3-D Pillars

TEST(ThreeDPillars, FillsEntriesZeroTo255WithTheFourteenRampsAndLoadsThem) {
  Rig rig(1000, 20, 5);
  // A guard value set before the run. It is checked afterwards to show that the effect stops at
  // entry 255.
  rig.palette_table[256] = 777;
  rig.PressKeyAt(1);
  rig.RunPillars();

  // Weights of the packed colour value: red in the lowest byte, green in the next, blue above it.
  // So 29 * G is 7424.
  constexpr int32_t R = 1, G = 256, B = 65536;
  struct Entry {
    int index;
    int32_t value;
  };
  // The first and last entries of the ramps, which rise and fall by turns. Red rises from 29 at
  // entry 1 to 29 + 17 * 2 = 63 at entry 18, stays at 63 for entry 19 and falls to 63 - 18 * 2 =
  // 27 at entry 37. The blue ramps also reach down to 27, the later ones only to 29.
  const Entry expected[] = {
      {0, 27 * R},           {1, 29 * R},           {18, 63 * R},          {19, 63 * R},
      {37, 27 * R},          {38, 27 * B},          {56, 63 * B},          {57, 63 * B},
      {75, 27 * B},          {76, 29 * G},          {93, 63 * G},          {94, 63 * G},
      {111, 29 * G},         {112, 29 * (B + R)},   {129, 63 * (B + R)},   {130, 63 * (B + R)},
      {147, 29 * (B + R)},   {148, 29 * (G + R)},   {165, 63 * (G + R)},   {166, 63 * (G + R)},
      {183, 29 * (G + R)},   {184, 29 * (B + G)},   {201, 63 * (B + G)},   {202, 63 * (B + G)},
      {219, 29 * (B + G)},   {220, 29 * (B + G + R)}, {237, 63 * (B + G + R)}, {238, 63 * (B + G + R)},
      {255, 29 * (B + G + R)},
  };
  for (const Entry& e : expected) EXPECT_EQ(rig.palette_table[e.index], e.value) << "entry " << e.index;
  // Within a ramp the level moves by 2 per entry.
  for (int i = 1; i < 18; ++i) EXPECT_EQ(rig.palette_table[i] - rig.palette_table[i - 1], 2) << "entry " << i;
  EXPECT_EQ(rig.palette_table[256], 777) << "entry 256 is not the effect's";

  const std::vector<int32_t> loaded = PaletteLoaded(rig.trace);
  // Must stop the test when it fails, as the loop below reads 256 values.
  ASSERT_EQ(loaded.size(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(loaded[i], rig.palette_table[i]) << "loaded entry " << i;
  // The packed value 27 has only a red part, so the display must hold 27, 0, 0.
  EXPECT_EQ(rig.m.display().colours()[0], (Dac{27, 0, 0})) << "the background is dark red";
  EXPECT_EQ(rig.m.display().mode(), DisplayMode::Vga320x200x256);
}

TEST(ThreeDPillars, EachSweepDrawsColumns0To320AndShiftsOnceBWraps) {
  Rig rig(1000, 20, 5);
  rig.PressKeyAt(800);  // over 11 s: well over 258 sweeps
  rig.RunPillars();
  const std::vector<Line> lines = DrawLines(rig.trace);
  // Columns 0 to 320 inclusive, one more than the 320 pixels of a row.
  constexpr size_t kPerSweep = 321;

  struct SweepCase {
    int sweep;      // from 1
    int offset;     // column x gets (x + offset) mod 256
    int first_raw;  // the attribute passed for x = 0: a + b, with b kept in range
  };
  // The offset stays at 3 for the first two sweeps and then grows by one per sweep. Sweep 255 has
  // 256, and sweep 256 starts over at 1, not at 0.
  const SweepCase cases[] = {
      {1, 3, 3}, {2, 3, 3}, {3, 4, 4}, {255, 256, 256}, {256, 1, 1}, {257, 2, 2}, {258, 3, 3},
  };
  for (const SweepCase& c : cases) {
    const size_t begin = (c.sweep - 1) * kPerSweep;
    ASSERT_GE(lines.size(), begin + kPerSweep) << "sweep " << c.sweep;
    EXPECT_EQ(lines[begin].attr, c.first_raw) << "sweep " << c.sweep;
    for (int x = 0; x <= 320; ++x) {
      const Line& l = lines[begin + x];
      ASSERT_EQ(l.from, (End{x, 0})) << "sweep " << c.sweep << " x " << x;
      ASSERT_EQ(l.to, (End{x, 200})) << "sweep " << c.sweep << " x " << x;
      // Only the remainder decides the colour. In sweep 3, column 255 gets 255 + 4 = 259, which is
      // colour 3.
      ASSERT_EQ(l.attr % 256, (x + c.offset) % 256) << "sweep " << c.sweep << " x " << x;
      // The raw attribute may pass 255 but not grow freely. In sweep 255 the plain sum at x = 320
      // would be 320 + 256 = 576, so the effect must have wrapped before that.
      ASSERT_LT(l.attr, 512) << "sweep " << c.sweep << " x " << x;
    }
  }
}

// Runs the effect twice with equal settings. The probe run tells in which frame the third sweep is
// being drawn, and the second run presses the key there. This needs both runs to draw alike until
// the key arrives.
TEST(ThreeDPillars, KeyMidSweepEndsAfterTheCurrentLineLeavingAPartlyRedrawnScreen) {
  int64_t press_frame = 0;
  {
    Rig probe(1000, 20, 5);
    probe.PressKeyAt(50);
    probe.RunPillars();
    const std::vector<Line> lines = DrawLines(probe.trace);
    ASSERT_GT(lines.size(), 2 * 321u + 1);
    press_frame = lines[2 * 321].frame + 1;  // a boundary inside the third sweep
  }
  Rig rig(1000, 20, 5);
  rig.PressKeyAt(press_frame);
  rig.RunPillars();
  ASSERT_TRUE(rig.EndedByKey());
  const std::vector<Line> lines = DrawLines(rig.trace);
  // Counts lines written in or after the frame of the key press. One is allowed, since the key may
  // arrive while a line is being drawn.
  int after_press = 0;
  for (const Line& l : lines) after_press += l.frame >= press_frame;
  EXPECT_LE(after_press, 1) << "the key is looked for after every line";

  ASSERT_GT(lines.size(), 2 * 321u);
  const int drawn = static_cast<int>(lines.size() - 2 * 321);  // columns of the third sweep
  // The two bounds make sure that the key really cut the third sweep short; otherwise the check of
  // the page would not see two offsets.
  ASSERT_GT(drawn, 0);
  ASSERT_LT(drawn, 320);
  const Page& page = rig.m.display().shown_page();
  for (int x = 0; x < 320; ++x) {
    // Columns already redrawn carry the third sweep's offset 4, the rest still the second's 3.
    // With drawn = 100, columns 99 and 100 both hold 103, which marks the seam.
    const int expected = (x + (x < drawn ? 4 : 3)) % 256;
    for (int y : {0, 100, 199}) ASSERT_EQ(page.At(x, y), expected) << "x " << x << " y " << y << " drawn " << drawn;
  }
}

// ---------------------------------------------------------------------------
// 16 Color Prism

struct FanCase {
  // A ColorInterval and the four sweeps it must give, in the order top, right, bottom, left.
  int16_t interval;
  std::vector<SweepShape> sweeps;
};

// The first case leaves two ends per edge, the second puts one on every position. At interval 479
// the bottom edge runs backwards from 640 to 640 - 479 = 161 and the left edge from 480 to 1.
TEST(SixteenColorPrism, FansRunClockwiseFromARandomCentreWithEndsSpacedByColorInterval) {
  const FanCase cases[] = {
      {479, {{2, {0, 1}, {479, 1}}, {2, {640, 0}, {640, 479}}, {2, {640, 480}, {161, 480}}, {2, {0, 480}, {0, 1}}}},
      {1, {{641, {0, 1}, {640, 1}}, {481, {640, 0}, {640, 480}}, {641, {640, 480}, {0, 480}}, {481, {0, 480}, {0, 0}}}},
  };
  for (const FanCase& c : cases) {
    const std::string context = "ColorInterval " + std::to_string(c.interval);
    Rig rig(1, c.interval, 5);
    rig.PressKeyAt(140);
    rig.RunSixteen();
    ASSERT_TRUE(rig.EndedByKey()) << context;
    // Seeding must come before anything else in the trace, or the expected draws below would not
    // match.
    EXPECT_EQ(rig.trace.lines[0], "Randomize 43200") << context;
    EXPECT_EQ(rig.m.display().mode(), DisplayMode::Vga640x480x16) << context;
    const std::vector<Line> lines = DrawLines(rig.trace);
    ExpectFan(lines, 0, c.sweeps, context);

    Draws d = SixteenDraws();
    // The centre lies at 10 to 639 across and 10 to 479 down. The calls keep the effect's order,
    // as each one uses up a draw.
    const int cx = 10 + d.Next(630);
    const int cy = 10 + d.Next(470);
    EXPECT_EQ(lines[0].from, (End{cx, cy})) << context;
    EXPECT_EQ(lines[0].attr, 1 + d.Next(15)) << context;
    // Every line is followed by its pause of Delay counts.
    for (size_t k = 0; k < 20; ++k) {
      // The entry right after the DrawLine. At interval 479 a fan has 8 lines, so the 20 lines
      // checked also cover changes of sweep and of fan.
      EXPECT_EQ(rig.trace.lines[lines[k].trace_index + 1], "Pause 1") << context << " line " << k;
    }
  }
}

// A fan at interval 1 has 641 + 481 + 641 + 481 = 2244 lines. If the effect counted lines, the
// colour would change every 479 lines whatever the edge; the runs below differ from that as soon
// as the right edge begins.
TEST(SixteenColorPrism, ColorSpeedTestsTheEdgePositionNotTheLineCount) {
  // ColorInterval 1, ColorSpeed 479: new colours after e = 0 and 479 on the
  // top and right edges, after e = 479 and 0 on the bottom and left edges.
  Rig rig(1, 1, 479);
  rig.PressKeyAt(140);
  rig.RunSixteen();
  const std::vector<Line> lines = DrawLines(rig.trace);
  ASSERT_GT(lines.size(), 2245u);

  Draws d = SixteenDraws();
  const int cx = 10 + d.Next(630);
  const int cy = 10 + d.Next(470);
  std::vector<int> colour;  // c0 at the start of the fan, then one per change
  // Two changes on each of four edges, and the colour at the start, make nine draws. The draws
  // that follow are then the centre of the next fan, as checked at the end.
  for (int i = 0; i < 9; ++i) colour.push_back(1 + d.Next(15));

  // Consecutive lines that share one colour; colour is an index into the list of draws, not an
  // attribute.
  struct Run {
    size_t first_line, last_line;  // within the fan, from 0
    int colour;
  };
  // Sweeps start at lines 0 (top), 641 (right), 1122 (bottom), 1763 (left).
  const Run runs[] = {
      {0, 0, 0},         {1, 479, 1},                     // top: e 0 | 1..479
      {480, 641 + 0, 2},                                  // top e 480..640, right e 0
      {642, 641 + 479, 3}, {641 + 480, 1122 + 161, 4},    // right e 1..479 | right 480, bottom 640..479
      {1122 + 162, 1122 + 640, 5},                        // bottom 478..0
      {1763, 1763 + 1, 6},                                // left 480, 479
      {1763 + 2, 2243, 7},                                // left 478..0
  };
  for (const Run& r : runs) {
    for (size_t k = r.first_line; k <= r.last_line; ++k) {
      ASSERT_EQ(lines[k].attr, colour[r.colour]) << "line " << k << " should have colour number " << r.colour;
    }
  }
  // After the change at the last line of the fan the next fan draws its centre.
  EXPECT_EQ(lines[2244].from, (End{10 + d.Next(630), 10 + d.Next(470)}));
  EXPECT_EQ(lines[0].from, (End{cx, cy}));
}

TEST(SixteenColorPrism, KeyMidSweepEndsOnlyAfterTheSweep) {
  Rig rig(1000, 1, 5);
  rig.PressKeyAt(1);  // arrives while the first of 641 lines are drawn
  rig.RunSixteen();
  ASSERT_TRUE(rig.EndedByKey());
  const std::vector<Line> lines = DrawLines(rig.trace);
  // Exactly the top sweep: the key neither cuts it short nor lets the right edge begin.
  ASSERT_EQ(lines.size(), 641u);
  EXPECT_EQ(lines.back().to, (End{640, 1}));
  EXPECT_EQ(rig.trace.lines[rig.trace.lines.size() - 2], "Pause 1000") << "the last pause comes before the poll";
  int after_press = 0;
  // Shows that the key was waiting for nearly the whole sweep, so the full count is not due to a
  // late key.
  for (const Line& l : lines) after_press += l.frame >= 1;
  EXPECT_GT(after_press, 600) << "lines drawn after the key arrived";
}

TEST(SixteenColorPrism, SettingsChangedByANestedHandlerAreUsedAtTheirNextPointOfUse) {
  Rig rig(1000, 479, 479);
  rig.m.EnableKeyEvent(11);
  // Replaces all three settings at once, so one key press shows when each of them is read again.
  rig.m.BindKeyHandler(11, [&] { rig.settings = {3, 160, 2}; });
  int draw_lines = 0;
  // The trace calls this for its entries while the effect runs, so the keys are tied to line
  // numbers and not to frames.
  rig.trace.on_line = [&](const std::string& line) {
    if (!StartsWith(line, "DrawLine ")) return;
    ++draw_lines;
    if (draw_lines == 1) rig.m.keyboard().Press(KeyPress{Key::F11});
    if (draw_lines == 6) rig.m.keyboard().Press(KeyPress{Key::Character, 'x'});  // during sweep 2
  };
  // Called directly: here the handler's return must not end the effect.
  SixteenColorPrism(rig.m, rig.settings.Delay, rig.settings.ColorInterval, rig.settings.ColorSpeed);
  ASSERT_TRUE(rig.EndedByKey());

  const std::vector<Line> lines = DrawLines(rig.trace);
  ASSERT_EQ(lines.size(), 6u) << "sweep 1 keeps the interval it started with, sweep 2 takes the new one";
  // Sweep 1 goes on with 479, giving 0 and 479. Sweep 2 steps by 160: 0, 160, 320, 480.
  const End ends[] = {{0, 1}, {479, 1}, {640, 0}, {640, 160}, {640, 320}, {640, 480}};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(lines[k].to, ends[k]) << "line " << k;

  Draws d = SixteenDraws();
  // Two draws are thrown away for the centre, so the next ones are the colours.
  d.Next(630);
  d.Next(470);
  // The declarators are evaluated from left to right, so the three names get the draws in order.
  const int c0 = 1 + d.Next(15), c1 = 1 + d.Next(15), c2 = 1 + d.Next(15);
  ASSERT_NE(c1, c2) << "the clock's seed must give two different colours here";
  EXPECT_EQ(lines[0].attr, c0);
  EXPECT_EQ(lines[1].attr, c1);
  EXPECT_EQ(lines[2].attr, c1) << "479 is no multiple of the new ColorSpeed 2: no change after line 2";
  EXPECT_EQ(lines[3].attr, c2);

  bool handler_done = false;
  int pauses_after = 0;
  for (const std::string& line : rig.trace.lines) {
    if (line == "Handler F11 end") handler_done = true;
    if (handler_done && StartsWith(line, "Pause ")) {
      EXPECT_EQ(line, "Pause 3");
      ++pauses_after;
    }
  }
  EXPECT_TRUE(handler_done);
  // One pause for each of the six lines. The first is among them, so the handler finished before
  // the first pause read Delay.
  EXPECT_EQ(pauses_after, 6);
}

TEST(SixteenColorPrism, IntervalOrSpeedBelowOneCountsAsOne) {
  struct BadCase {
    int16_t interval, speed;
  };
  // Taken as they are, zero would leave a sweep standing still and a negative value would run it
  // backwards.
  for (const BadCase& c : {BadCase{0, 0}, BadCase{-3, -7}}) {
    const std::string context = "ColorInterval " + std::to_string(c.interval) + " ColorSpeed " + std::to_string(c.speed);
    Rig rig(1, c.interval, c.speed);
    rig.PressKeyAt(1);
    rig.RunSixteen();
    ASSERT_TRUE(rig.EndedByKey()) << context;
    const std::vector<Line> lines = DrawLines(rig.trace);
    ASSERT_EQ(lines.size(), 641u) << context;
    for (int k = 0; k <= 640; ++k) ASSERT_EQ(lines[k].to, (End{k, 1})) << context << " line " << k;
    // A new colour after every line: 3 draws for the fan, 641 changes.
    RandomGenerator g;
    g.Randomize(43200.0);
    // Advances a second generator by the same number of draws. Equal states at the end prove the
    // number of draws, not just the colours that were seen.
    for (int i = 0; i < 3 + 641; ++i) g.Next();
    EXPECT_EQ(rig.m.generator().state(), g.state()) << context;
  }
}

// ---------------------------------------------------------------------------
// Palette Prism

TEST(PalettePrism, BuildsSixteenRampsAndLoadsThemWithABlackBackground) {
  Rig rig(1000, 20, 5);
  rig.palette_table[256] = 777;
  rig.PressKeyAt(1);
  rig.RunPalette();

  struct Entry {
    int index;
    int32_t value;
  };
  // Ramps move by 2 per entry: red goes from 33 at entry 1 to 63 at entry 16, then from 63 at 17
  // to 31 at 33. The last pair mixes red and green: 3871 is 31 + 15 * 256, and eight entries on it
  // is 63 + 31 * 256.
  const Entry expected[] = {
      {0, 0},         {1, 33},        {16, 63},       {17, 63},       {33, 31},
      {34, 2031647},  {50, 4128831},  {51, 4128831},  {68, 31 * 65536}, {102, 31 * 256},
      {136, 7967},    {170, 31 * 65792}, {204, 31 * 65793}, {220, 4144959}, {221, 4144959},
      {237, 31 * 65793}, {238, 3871}, {239, 35 + 17 * 256}, {246, 63 + 31 * 256}, {247, 63 + 31 * 256},
      {255, 3871},
  };
  for (const Entry& e : expected) EXPECT_EQ(rig.palette_table[e.index], e.value) << "entry " << e.index;
  EXPECT_EQ(rig.palette_table[256], 777) << "entry 256 is not the effect's";

  const std::vector<int32_t> loaded = PaletteLoaded(rig.trace);
  ASSERT_EQ(loaded.size(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(loaded[i], rig.palette_table[i]) << "loaded entry " << i;
  EXPECT_EQ(rig.m.display().colours()[0], (Dac{0, 0, 0}));
  // 4144959 is 63 in all three bytes, which the display must split into full white.
  EXPECT_EQ(rig.m.display().colours()[220], (Dac{63, 63, 63}));
  EXPECT_EQ(rig.m.display().mode(), DisplayMode::Vga320x200x256);
}

TEST(PalettePrism, FirstFanContinuesTheGeneratorWithoutSeeding) {
  struct SeedCase {
    const char* name;
    std::optional<uint32_t> state;  // none: a fresh machine
  };
  for (const SeedCase& c : {SeedCase{"fresh start", std::nullopt}, SeedCase{"after earlier use", 0x5A3C1Fu}}) {
    Rig rig(1000, 20, 5);
    if (c.state) rig.m.generator().set_state(*c.state);
    Draws d;
    // Follows the machine's state from the same start; the number stands in the fresh case, and
    // the next line checks that a new machine really has it.
    d.g.set_state(c.state.value_or(327680));
    EXPECT_EQ(rig.m.generator().state(), d.g.state()) << c.name;
    rig.PressKeyAt(1);
    rig.RunPalette();
    for (const std::string& line : rig.trace.lines) EXPECT_FALSE(StartsWith(line, "Randomize")) << c.name;
    const std::vector<Line> lines = DrawLines(rig.trace);
    ASSERT_FALSE(lines.empty()) << c.name;
    // Unlike 16 Color Prism there is no margin: the centre may be any pixel of the 320 by 200
    // page.
    const int cx = d.Next(320);
    const int cy = d.Next(200);
    EXPECT_EQ(lines[0].from, (End{cx, cy})) << c.name;
  }
}

TEST(PalettePrism, FansRunClockwiseWithEndsSpacedByColorInterval) {
  // An interval of 479 is longer than both edges, so only the starting corner of each sweep is
  // drawn. At interval 1 a fan has 321 + 201 + 321 + 201 = 1044 lines.
  const FanCase cases[] = {
      {479, {{1, {0, 0}, {0, 0}}, {1, {320, 0}, {320, 0}}, {1, {320, 200}, {320, 200}}, {1, {0, 200}, {0, 200}}}},
      {1, {{321, {0, 0}, {320, 0}}, {201, {320, 0}, {320, 200}}, {321, {320, 200}, {0, 200}}, {201, {0, 200}, {0, 0}}}},
  };
  for (const FanCase& c : cases) {
    const std::string context = "ColorInterval " + std::to_string(c.interval);
    Rig rig(1, c.interval, 5);
    rig.PressKeyAt(70);
    rig.RunPalette();
    ASSERT_TRUE(rig.EndedByKey()) << context;
    ExpectFan(DrawLines(rig.trace), 0, c.sweeps, context);
  }
  // With one line per sweep a fan shows its steps plainly: a pause after
  // each line and one more after the fourth sweep.
  Rig rig(7, 479, 5);
  rig.PressKeyAt(1);
  rig.RunPalette();
  std::vector<std::string> steps;
  for (const std::string& line : rig.trace.lines) {
    // Keeps the name of the entry only, so the order of the steps is compared and not their
    // numbers.
    if (StartsWith(line, "DrawLine") || StartsWith(line, "Pause")) steps.push_back(line.substr(0, line.find(' ')));
  }
  const std::vector<std::string> fan = {"DrawLine", "Pause", "DrawLine", "Pause", "DrawLine",
                                        "Pause",    "DrawLine", "Pause", "Pause"};
  ASSERT_GE(steps.size(), fan.size());
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + fan.size()), fan);
}

TEST(PalettePrism, ColourIndexRuns0Then1To255AndWrapsTo1AcrossFans) {
  Rig rig(1, 1, 5);
  rig.PressKeyAt(70);
  rig.RunPalette();
  const std::vector<Line> lines = DrawLines(rig.trace);
  ASSERT_GT(lines.size(), 1044u + 300u) << "into the second fan";
  EXPECT_EQ(lines[0].attr, 0) << "the very first line is black";
  EXPECT_EQ(lines[255].attr, 255);
  EXPECT_EQ(lines[256].attr, 1) << "after 255 comes 1, not 0";
  for (size_t k = 1; k < lines.size(); ++k) {
    ASSERT_EQ(lines[k].attr, static_cast<int>((k - 1) % 255 + 1)) << "line " << k;
  }
  EXPECT_NE(lines[1044].from, lines[0].from) << "the second fan has a new centre";
}

TEST(PalettePrism, KeyInTheFourthSweepEndsAfterItAndOneMorePause) {
  int64_t press_frame = 0;
  {
    Rig probe(1000, 1, 5);
    probe.PressKeyAt(200);
    probe.RunPalette();
    const std::vector<Line> lines = DrawLines(probe.trace);
    ASSERT_GT(lines.size(), 843u);
    press_frame = lines[843].frame + 2;  // the fourth sweep starts at line 843 and lasts about 28 frames
  }
  Rig rig(1000, 1, 5);
  rig.PressKeyAt(press_frame);
  rig.RunPalette();
  ASSERT_TRUE(rig.EndedByKey());
  const std::vector<Line> lines = DrawLines(rig.trace);
  ASSERT_EQ(lines.size(), 1044u);
  EXPECT_LT(lines[843].frame, press_frame) << "the key came during the fourth sweep";
  EXPECT_EQ(lines.back().to, (End{0, 0}));
  // The last line's own pause, the additional pause that closes a fan, then the poll that finds
  // the key.
  const std::vector<std::string> tail(rig.trace.lines.end() - 3, rig.trace.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Pause 1000", "Pause 1000", "PollKey \"x\""}));
}

TEST(PalettePrism, SettingsChangedByANestedHandlerAreUsedAtTheirNextPointOfUse) {
  Rig rig(1000, 479, 5);
  rig.m.EnableKeyEvent(11);
  rig.m.BindKeyHandler(11, [&] { rig.settings = {3, 100, 5}; });
  int draw_lines = 0;
  rig.trace.on_line = [&](const std::string& line) {
    if (!StartsWith(line, "DrawLine ")) return;
    ++draw_lines;
    if (draw_lines == 1) rig.m.keyboard().Press(KeyPress{Key::F11});
    // The key falls on the last line of sweep 3, so the effect ends at the poll after that sweep
    // and the additional pause of a full fan does not occur.
    if (draw_lines == 8) rig.m.keyboard().Press(KeyPress{Key::Character, 'x'});  // during sweep 3
  };
  // Called directly: here the handler's return must not end the effect.
  PalettePrism(rig.m, rig.palette_table, rig.settings.Delay, rig.settings.ColorInterval);
  ASSERT_TRUE(rig.EndedByKey());

  const std::vector<Line> lines = DrawLines(rig.trace);
  // Sweep 1 has one end at interval 479. The later sweeps step by 100: 0, 100, 200 down the right
  // edge, then 320, 220, 120, 20 along the bottom.
  const End ends[] = {{0, 0}, {320, 0}, {320, 100}, {320, 200}, {320, 200}, {220, 200}, {120, 200}, {20, 200}};
  ASSERT_EQ(lines.size(), std::size(ends));
  for (size_t k = 0; k < std::size(ends); ++k) EXPECT_EQ(lines[k].to, ends[k]) << "line " << k;

  std::vector<std::string> pauses;
  for (const std::string& line : rig.trace.lines) {
    if (StartsWith(line, "Pause ")) pauses.push_back(line);
  }
  ASSERT_EQ(pauses.size(), 8u);
  EXPECT_EQ(pauses[0], "Pause 1000") << "the first pause had started when the handler ran";
  for (size_t k = 1; k < pauses.size(); ++k) EXPECT_EQ(pauses[k], "Pause 3") << "pause " << k;
}

// The key at frame 1 is found after the first sweep, so exactly 321 lines with ends one pixel
// apart must appear.
TEST(PalettePrism, IntervalBelowOneCountsAsOne) {
  for (const int16_t interval : {int16_t{0}, int16_t{-4}}) {
    Rig rig(1, interval, 5);
    rig.PressKeyAt(1);
    rig.RunPalette();
    ASSERT_TRUE(rig.EndedByKey()) << "ColorInterval " << interval;
    const std::vector<Line> lines = DrawLines(rig.trace);
    ASSERT_EQ(lines.size(), 321u) << "ColorInterval " << interval;
    for (int k = 0; k <= 320; ++k) ASSERT_EQ(lines[k].to, (End{k, 0})) << "ColorInterval " << interval << " line " << k;
  }
}

}  // namespace
}  // namespace glimpt

// Time Display: the hand angles, the midnight reading, the colour rules,
// the centre's redraw ranges, and a new face when the minute changes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

// One face: the effect runs until the first PollKey of its time loop.
std::unique_ptr<EffectRig> RunOneFace(int64_t clock, double speed = 1.0) {
  auto rig = std::make_unique<EffectRig>(clock, speed);
  rig->PressKeyNow();
  rig->machine.RunEffect([&] { TimeDisplay(rig->machine); });
  return rig;
}

struct Face {
  int64_t x = 0, y = 0, outline = 0;  // from DrawCircle
  std::vector<std::string> hands;     // the two DrawTurtle lines
  std::vector<int64_t> set_color;     // every SetColor value
  std::vector<int64_t> fill;          // FloodFill x y fill border
  std::vector<int64_t> locate;        // row column
};

Face FaceOf(const std::vector<std::string>& lines) {
  Face f;
  const auto circles = LinesOf(lines, "DrawCircle");
  EXPECT_EQ(circles.size(), 1u);
  if (!circles.empty()) {
    const auto n = NumbersOf(circles[0]);
    EXPECT_EQ(n.size(), 4u) << circles[0];
    EXPECT_EQ(n[2], 78) << circles[0];
    f.x = n[0];
    f.y = n[1];
    f.outline = n[3];
  }
  f.hands = LinesOf(lines, "DrawTurtle");
  for (const auto& line : LinesOf(lines, "SetColor")) f.set_color.push_back(NumbersOf(line).at(0));
  const auto fills = LinesOf(lines, "FloodFill");
  if (!fills.empty()) f.fill = NumbersOf(fills[0]);
  const auto locates = LinesOf(lines, "Locate");
  if (!locates.empty()) f.locate = NumbersOf(locates[0]);
  return f;
}

// The first clock from `from` on whose face satisfies `want`, running the
// effect for each.
int64_t FindFace(const std::function<bool(const Face&)>& want, int64_t from = ClockAt(12, 0, 0)) {
  for (int64_t clock = from; clock < from + 20'000; ++clock) {
    const auto rig = RunOneFace(clock);
    if (want(FaceOf(rig->trace.lines))) return clock;
  }
  ADD_FAILURE() << "no face found";
  return from;
}

std::string Hand(int angle, int length) {
  return "DrawTurtle \"TA=" + std::to_string(angle) + ";NU" + std::to_string(length) + "\"";
}

TEST(TimeDisplay, HandAnglesHalvesGoToTheEvenNeighbour) {
  struct Case {
    int h, m;
    int hour_angle, minute_angle;
    int probe_dx, probe_dy;  // a pixel on one of the hands, from the centre
  };
  const Case cases[] = {
      {0, 0, 360, 360, 0, -15},     // both straight up
      {0, 1, 360, 354, 0, -15},     // 359.5 goes to 360
      {11, 15, 22, 270, 40, 0},     // 22.5 goes to 22; the minute hand points right
      {12, 2, -1, 348, 0, -5},      // from 12:02 on the hour angle is negative
      {15, 30, -105, 180, 0, 20},   // the minute hand points down
      {23, 59, -360, 6, 0, -15},    // -359.5 goes to -360
  };
  for (const Case& c : cases) {
    const auto rig = RunOneFace(ClockAt(c.h, c.m, 10));
    const Face f = FaceOf(rig->trace.lines);
    const std::string when = std::to_string(c.h) + ":" + std::to_string(c.m);
    EXPECT_EQ(f.hands, (std::vector<std::string>{Hand(c.hour_angle, 19), Hand(c.minute_angle, 27)})) << when;

    // The hands start at the centre, in the outline's colour. The time text
    // may lie over the probe; then there is nothing to see.
    const int px = static_cast<int>(f.x + c.probe_dx);
    const int py = static_cast<int>(f.y + c.probe_dy);
    ASSERT_EQ(f.locate.size(), 2u);
    const int text_top = static_cast<int>(f.locate[0] - 1) * 8;
    const int text_left = static_cast<int>(f.locate[1] - 1) * 8;
    const bool under_text = py >= text_top && py < text_top + 8 && px >= text_left && px < text_left + 64;
    if (!under_text && px >= 0 && px < 640) {
      EXPECT_EQ(rig->machine.display().page(0).At(px, py), std::min<int64_t>(f.outline, 15)) << when;
    }
  }
}

TEST(TimeDisplay, HourTwentyFourBeforeMidnightKeepsTheHourHandInRange) {
  // The minute is read as 59 and, a moment later, the hour as 24: only
  // when the two clock reads straddle 23:59:59.50. The machine's speed
  // moves the reads against the clock without changing the seed.
  bool found = false;
  for (int hundredths = 49; hundredths >= 30 && !found; hundredths -= 3)
  for (double speed = 0.5; speed < 2.0 && !found; speed *= 1.0004) {
    const int64_t clock = ClockAt(23, 59, 59, hundredths);
    const auto rig = RunOneFace(clock, speed);
    const Face f = FaceOf(rig->trace.lines);
    ASSERT_EQ(f.hands.size(), 2u) << "speed " << speed;
    if (f.hands[1] != Hand(6, 27) || f.hands[0] == Hand(-360, 19)) continue;
    found = true;
    // Hour 24 is midnight: 360 - (0 + 29.5), halves to even.
    EXPECT_EQ(f.hands[0], Hand(330, 19)) << "speed " << speed;
    const auto texts = LinesOf(rig->trace.lines, "PrintText");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "PrintText \"24:00:00\" eol");
  }
  EXPECT_TRUE(found) << "no speed put the clock reads on both sides of 23:59:59.50";
}

TEST(TimeDisplay, OutlineSixteenAcceptsFillFifteenAndHidesTheHands) {
  const int64_t clock = FindFace([](const Face& f) { return f.outline == 16 && f.set_color == std::vector<int64_t>{15}; });
  const auto rig = RunOneFace(clock);
  const Face f = FaceOf(rig->trace.lines);
  ASSERT_EQ(f.fill.size(), 4u);
  EXPECT_EQ(f.fill, (std::vector<int64_t>{f.x - 12, f.y - 12, 15, 16}));
  // At noon both hands point up, away from the fill's start: the whole face
  // around the centre, hands included, is attribute 15.
  const Page& page = rig->machine.display().page(0);
  for (int dy = -25; dy <= 10; ++dy) {
    for (int dx = -20; dx <= 20; dx += 4) {
      const int px = static_cast<int>(f.x + dx);
      const int py = static_cast<int>(f.y + dy);
      const int text_top = static_cast<int>(f.locate[0] - 1) * 8;
      const int text_left = static_cast<int>(f.locate[1] - 1) * 8;
      if (py >= text_top && py < text_top + 8 && px >= text_left && px < text_left + 64) continue;
      EXPECT_EQ(page.At(px, py), 15) << dx << "," << dy;
    }
  }
}

TEST(TimeDisplay, FillColourDrawnAgainWithoutSetColorWhenItEqualsTheOutline) {
  const int64_t clock = FindFace([](const Face& f) {
    return f.set_color.size() == 1 && f.set_color[0] == f.outline && f.outline <= 15;
  });
  const auto rig = RunOneFace(clock);
  const Face f = FaceOf(rig->trace.lines);
  ASSERT_EQ(f.set_color.size(), 1u);
  ASSERT_EQ(f.fill.size(), 4u);
  EXPECT_NE(f.fill[2], f.outline);
  EXPECT_EQ(f.fill[3], f.outline);
  EXPECT_EQ(f.fill[0], f.x - 12);
  EXPECT_EQ(f.fill[1], f.y - 12);
  // The text keeps the first colour, the outline's.
  EXPECT_EQ(rig->machine.display().foreground(), f.outline);
  const Page& page = rig->machine.display().page(0);
  const int top = static_cast<int>(f.locate[0] - 1) * 8;
  const int left = static_cast<int>(f.locate[1] - 1) * 8;
  int lit = 0;
  for (int y = top; y < top + 8; ++y) {
    for (int x = left; x < left + 8; ++x) {
      if (page.At(x, y) == 0) continue;
      ++lit;
      EXPECT_EQ(page.At(x, y), f.outline) << "text pixel " << x << "," << y;
    }
  }
  EXPECT_GT(lit, 0) << "the first digit is drawn";
}

// The draws of a face's outline and centre, as a separate generator gives them.
struct CentreDraws {
  std::vector<float> r;
  int X(int i) const { return RoundToInt(r[i] * 580 + 60); }
  int Y(int i) const { return RoundToInt(r[i] * 150 + 50); }
};

CentreDraws CentreDrawsAt(int64_t clock) {
  RandomGenerator g;
  g.Randomize(SecondsOfHundredths(clock));
  CentreDraws d;
  for (int i = 0; i < 6; ++i) d.r.push_back(g.Next());
  return d;
}

TEST(TimeDisplay, OnlyAFirstDrawOfTheCentreMayLieOnTheEndValues) {
  auto in_x = [](int x) { return x >= 60 && x <= 580; };
  auto inside_x = [](int x) { return x > 60 && x < 580; };
  auto in_y = [](int y) { return y >= 50 && y <= 150; };
  auto inside_y = [](int y) { return y > 50 && y < 150; };
  struct Case {
    const char* name;
    std::function<bool(const CentreDraws&)> want;
    std::function<int(const CentreDraws&)> x, y;  // the expected centre
  };
  const Case cases[] = {
      {"first x of 580 is kept", [&](const CentreDraws& d) { return d.X(1) == 580 && in_y(d.Y(2)); },
       [](const CentreDraws& d) { return d.X(1); }, [](const CentreDraws& d) { return d.Y(2); }},
      {"first x of 60 is kept", [&](const CentreDraws& d) { return d.X(1) == 60 && in_y(d.Y(2)); },
       [](const CentreDraws& d) { return d.X(1); }, [](const CentreDraws& d) { return d.Y(2); }},
      {"a redrawn x of 580 or 60 is drawn again",
       [&](const CentreDraws& d) {
         return !in_x(d.X(1)) && (d.X(2) == 580 || d.X(2) == 60) && inside_x(d.X(3)) && in_y(d.Y(4));
       },
       [](const CentreDraws& d) { return d.X(3); }, [](const CentreDraws& d) { return d.Y(4); }},
      {"first y of 150 is kept", [&](const CentreDraws& d) { return in_x(d.X(1)) && d.Y(2) == 150; },
       [](const CentreDraws& d) { return d.X(1); }, [](const CentreDraws& d) { return d.Y(2); }},
      {"a redrawn y of 150 or 50 is drawn again",
       [&](const CentreDraws& d) {
         return in_x(d.X(1)) && !in_y(d.Y(2)) && (d.Y(3) == 150 || d.Y(3) == 50) && inside_y(d.Y(4));
       },
       [](const CentreDraws& d) { return d.X(1); }, [](const CentreDraws& d) { return d.Y(4); }},
  };
  for (const Case& c : cases) {
    int64_t clock = -1;
    for (int64_t t = ClockAt(12, 0, 0); t < ClockAt(12, 0, 0) + 3'000'000 && clock < 0; ++t) {
      if (c.want(CentreDrawsAt(t))) clock = t;
    }
    ASSERT_GE(clock, 0) << c.name;
    const CentreDraws d = CentreDrawsAt(clock);
    const Face f = FaceOf(RunOneFace(clock)->trace.lines);
    EXPECT_EQ(f.x, c.x(d)) << c.name;
    EXPECT_EQ(f.y, c.y(d)) << c.name;
  }
}

TEST(TimeDisplay, TimeTextRunsUntilTheMinuteChangesThenANewFace) {
  EffectRig rig(ClockAt(12, 0, 58));
  rig.host.PressAt(70 * 3, KeyPress{Key::Character, 'x'});  // at 12:01:01
  rig.machine.RunEffect([&] { TimeDisplay(rig.machine); });
  const auto& lines = rig.trace.lines;

  // Split at the faces' ClearScreen.
  std::vector<std::vector<std::string>> faces;
  for (const std::string& line : lines) {
    if (line == "ClearScreen") faces.emplace_back();
    if (!faces.empty()) faces.back().push_back(line);
  }
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(FaceOf(faces[0]).hands, (std::vector<std::string>{Hand(0, 19), Hand(360, 27)}));
  EXPECT_EQ(FaceOf(faces[1]).hands, (std::vector<std::string>{Hand(0, 19), Hand(354, 27)}));

  // Each face writes its text at one place, over and over; the first face
  // stops with the minute of its reading.
  for (size_t k = 0; k < faces.size(); ++k) {
    const auto locates = LinesOf(faces[k], "Locate");
    const auto texts = LinesOf(faces[k], "PrintText");
    ASSERT_GT(texts.size(), 100u) << "face " << k;
    EXPECT_EQ(locates.size(), texts.size()) << "face " << k;
    for (const auto& l : locates) ASSERT_EQ(l, locates[0]) << "face " << k;
    const auto rc = NumbersOf(locates[0]);
    EXPECT_TRUE(rc[0] >= 1 && rc[0] <= 23 && rc[1] >= 1 && rc[1] <= 70) << locates[0];
  }
  const auto first_texts = LinesOf(faces[0], "PrintText");
  for (size_t i = 0; i + 1 < first_texts.size(); ++i) {
    ASSERT_TRUE(StartsWith(first_texts[i], "PrintText \"12:00:5")) << first_texts[i];
  }
  EXPECT_EQ(LinesOf(faces[1], "PrintText").back(), "PrintText \"12:01:01\" eol");
  EXPECT_EQ(lines.back(), "PollKey \"x\"");
  EXPECT_EQ(CountOf(lines, "PollKey"), 1);
}

}  // namespace
}  // namespace glimpt

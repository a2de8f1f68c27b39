// Floating Pyramid: the start draws and their vertex assignment, the first
// frame on the hidden page, the wraps of phases 1 and 4, the y steps, and a
// phase of no frames.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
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
using testing::EffectRig;
using testing::NumbersOf;

// What the effect draws from the generator: the start values and the new
// values of the first phases, as a separate generator gives them.
struct PyramidDraws {
  std::array<int, 4> x{};  // vertex 1 to 4 at index 0 to 3
  std::array<int, 4> y{};
  std::array<int, 5> a{};  // a[0], b[0], colour[0]: the start; [k]: after phase k
  std::array<int, 5> b{};
  std::array<int, 5> colour{};
  int Frames(int phase) const { return std::abs(a[phase - 1] - b[phase - 1]); }
};

PyramidDraws DrawsAt(int64_t clock) {
  RandomGenerator g;
  g.Randomize(SecondsOfHundredths(clock));
  auto start = [&](int n) { return static_cast<int>(Floor(g.Next() * n + 1)); };
  auto later = [&](int n) { return static_cast<int>(RoundToInt(g.Next() * n + 1)); };
  PyramidDraws d;
  for (const int vertex : {4, 3, 1, 2}) {
    d.x[vertex - 1] = start(630);
    d.y[vertex - 1] = start(340);
  }
  d.a[0] = start(300);
  d.b[0] = start(5);
  d.colour[0] = start(15);
  for (int k = 1; k < 5; ++k) {
    d.a[k] = later(300);
    d.b[k] = later(5);
    d.colour[k] = later(15);
  }
  return d;
}

// The first clock from `from` on (in hundredths) whose draws satisfy `want`.
int64_t FindClock(const std::function<bool(const PyramidDraws&)>& want, int64_t from = ClockAt(8, 0, 0)) {
  for (int64_t clock = from; clock < from + 2'000'000; ++clock) {
    if (want(DrawsAt(clock))) return clock;
  }
  ADD_FAILURE() << "no start found";
  return from;
}

// One frame as traced: its pages and its six lines.
struct Frame {
  std::string pages;
  std::vector<std::vector<int64_t>> lines;  // x1 y1 x2 y2 attr
};

std::vector<Frame> FramesOf(const std::vector<std::string>& trace) {
  std::vector<Frame> frames;
  for (const std::string& line : trace) {
    if (testing::StartsWith(line, "SetPages ")) {
      frames.push_back({line.substr(9), {}});
    } else if (testing::StartsWith(line, "DrawLine ") && !frames.empty()) {
      frames.back().lines.push_back(NumbersOf(line));
    }
  }
  return frames;
}

using EdgeOrder = std::array<std::array<int, 2>, 6>;
constexpr EdgeOrder kPhase1Edges = {{{1, 2}, {1, 3}, {2, 3}, {2, 4}, {4, 1}, {3, 4}}};
constexpr EdgeOrder kLaterEdges = {{{2, 3}, {1, 2}, {3, 4}, {4, 1}, {2, 4}, {1, 3}}};

struct Drawn {
  int64_t x, y;
};

// The drawn positions of the four vertices, checking that the frame's six
// lines join them in the given order.
std::array<Drawn, 4> VerticesOf(const Frame& frame, const EdgeOrder& order) {
  std::array<Drawn, 4> v{};
  std::array<bool, 4> seen{};
  EXPECT_EQ(frame.lines.size(), 6u);
  for (size_t i = 0; i < order.size() && i < frame.lines.size(); ++i) {
    const auto& l = frame.lines[i];
    for (int end = 0; end < 2; ++end) {
      const int vertex = order[i][end] - 1;
      const Drawn at{l[2 * end], l[2 * end + 1]};
      if (seen[vertex]) {
        EXPECT_TRUE(v[vertex].x == at.x && v[vertex].y == at.y) << "line " << i << " of frame " << frame.pages;
      }
      v[vertex] = at;
      seen[vertex] = true;
    }
  }
  return v;
}

// Runs the effect until at least `frames` frames are drawn, then a key.
std::vector<std::string> RunFrames(int64_t clock, int frames) {
  EffectRig rig(clock);
  // A frame (page select, clear of 640x350, six lines) takes well under two
  // frame boundaries of virtual time.
  rig.host.PressAt(2 * frames + 10, KeyPress{Key::Character, 'x'});
  rig.machine.RunEffect([&] { FloatingPyramid(rig.machine); });
  return rig.trace.lines;
}

TEST(FloatingPyramid, FirstFrameIsDrawnOnPageOneWhilePageZeroShows) {
  const int64_t clock = ClockAt(10, 0, 0);
  const PyramidDraws d = DrawsAt(clock);
  ASSERT_NE(d.a[0], d.b[0]) << "this start needs a first phase with frames";

  EffectRig rig(clock);
  rig.PressKeyNow();
  rig.machine.RunEffect([&] { FloatingPyramid(rig.machine); });

  auto at = [&](int vertex) {
    return std::to_string(d.x[vertex - 1] + 1) + " " + std::to_string(d.y[vertex - 1] + 1);
  };
  std::vector<std::string> expected = {"Randomize " + TraceReal(SecondsOfHundredths(clock)),
                                       "SetPages Ega640x350x16 1 0", "ClearScreen"};
  for (const auto& [from, to] : kPhase1Edges) {
    expected.push_back("DrawLine " + at(from) + " " + at(to) + " " + std::to_string(d.colour[0]));
  }
  expected.push_back("PollKey \"x\"");
  EXPECT_EQ(rig.trace.lines, expected);

  // The frame that saw the key is never shown: page 0 stays blank.
  const Display& display = rig.machine.display();
  EXPECT_EQ(display.mode(), DisplayMode::Ega640x350x16);
  EXPECT_EQ(display.shown_page_index(), 0);
  for (uint8_t p : display.page(0).pixels) ASSERT_EQ(p, 0);
  for (int vertex = 1; vertex <= 4; ++vertex) {
    EXPECT_EQ(display.page(1).At(d.x[vertex - 1] + 1, d.y[vertex - 1] + 1), d.colour[0]) << "vertex " << vertex;
  }
}

TEST(FloatingPyramid, PhaseOneWrapsVerticesTwoAndFourAtTwoAndFlipsPages) {
  // Vertex 2 starts a few pixels from the left edge, close enough to reach
  // x = 2 within phase 1, and away from the top and bottom.
  const int64_t clock = FindClock([](const PyramidDraws& d) {
    return d.x[1] >= 3 && d.x[1] <= 12 && d.x[1] + 2 <= d.Frames(1) && d.y[1] > 20 && d.y[1] < 320 &&
           d.y[0] > 20 && d.y[0] < 320 && d.x[0] < 600;
  });
  const PyramidDraws d = DrawsAt(clock);
  const int x0 = d.x[1];
  const auto frames = FramesOf(RunFrames(clock, x0 + 2));
  ASSERT_GE(frames.size(), static_cast<size_t>(x0));

  std::vector<int64_t> drawn_x;
  std::vector<Drawn> v1, v2;
  for (int k = 0; k < x0; ++k) {
    const auto v = VerticesOf(frames[k], kPhase1Edges);
    v1.push_back(v[0]);
    v2.push_back(v[1]);
    drawn_x.push_back(v[1].x);
    EXPECT_EQ(frames[k].pages, k % 2 == 0 ? "Ega640x350x16 1 0" : "Ega640x350x16 0 1") << "frame " << k;
  }
  // Drawn at x + 1: down to 4 (x = 3), then x = 2 becomes 630.
  std::vector<int64_t> expected_x;
  for (int x = x0; x >= 3; --x) expected_x.push_back(x + 1);
  expected_x.push_back(631);
  expected_x.push_back(630);
  EXPECT_EQ(drawn_x, expected_x);

  // y moves up one only when the new x is a multiple of 3 (vertex 1) or of
  // 2 (vertex 2); the drawn x is one more than x.
  for (size_t k = 1; k < v1.size(); ++k) {
    EXPECT_EQ(v1[k].y - v1[k - 1].y, (v1[k].x - 1) % 3 == 0 ? -1 : 0) << "vertex 1, frame " << k;
    EXPECT_EQ(v2[k].y - v2[k - 1].y, (v2[k].x - 1) % 2 == 0 ? -1 : 0) << "vertex 2, frame " << k;
  }
}

TEST(FloatingPyramid, PhaseFourWrapsVerticesTwoAndFourAtOne) {
  // Vertex 2 runs without a wrap through phases 1 to 3 (left, right, right)
  // and reaches x = 1 in phase 4 (left).
  auto start_of_phase_4 = [](const PyramidDraws& d) { return d.x[1] - d.Frames(1) + d.Frames(2) + d.Frames(3); };
  const int64_t clock = FindClock([&](const PyramidDraws& d) {
    const int x4 = start_of_phase_4(d);
    const int before = d.Frames(1) + d.Frames(2) + d.Frames(3);
    return d.x[1] - d.Frames(1) >= 3 && x4 < 630 && x4 >= 4 && x4 + 1 <= d.Frames(4) && before + x4 < 700;
  });
  const PyramidDraws d = DrawsAt(clock);
  const int x4 = start_of_phase_4(d);
  const int first = d.Frames(1) + d.Frames(2) + d.Frames(3);
  const auto frames = FramesOf(RunFrames(clock, first + x4 + 1));
  ASSERT_GE(frames.size(), static_cast<size_t>(first + x4));

  std::vector<int64_t> drawn_x;
  for (int k = first; k < first + x4; ++k) {
    EXPECT_EQ(frames[k].lines[0][4], d.colour[3]) << "phase 4 draws in the colour drawn after phase 3";
    drawn_x.push_back(VerticesOf(frames[k], kLaterEdges)[1].x);
  }
  // Drawn at x + 1: down to 3 (x = 2), then x = 1 becomes 630.
  std::vector<int64_t> expected_x;
  for (int x = x4; x >= 2; --x) expected_x.push_back(x + 1);
  expected_x.push_back(631);
  EXPECT_EQ(drawn_x, expected_x);
}

TEST(FloatingPyramid, PhaseWithAEqualToBDrawsNoFrameAndColourSixteenDrawsAsFifteen) {
  const int64_t clock = FindClock([](const PyramidDraws& d) {
    return d.a[0] == d.b[0] && d.Frames(2) > 0 && d.colour[1] == 16;
  });
  const PyramidDraws d = DrawsAt(clock);

  EffectRig rig(clock);
  rig.PressKeyNow();
  rig.machine.RunEffect([&] { FloatingPyramid(rig.machine); });

  // The screen is first touched by phase 2: its line order, its colour, and
  // the vertices where the start put them.
  const auto& lines = rig.trace.lines;
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "SetPages Ega640x350x16 1 0");
  const auto frames = FramesOf(lines);
  ASSERT_EQ(frames.size(), 1u);
  const auto v = VerticesOf(frames[0], kLaterEdges);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, d.x[i] + 1) << "vertex " << i + 1;
    EXPECT_EQ(v[i].y, d.y[i] + 1) << "vertex " << i + 1;
  }
  EXPECT_EQ(frames[0].lines[0][4], 16);
  EXPECT_EQ(rig.machine.display().page(1).At(static_cast<int>(v[0].x), static_cast<int>(v[0].y)), 15);
  EXPECT_EQ(lines.back(), "PollKey \"x\"");
}

}  // namespace
}  // namespace glimpt

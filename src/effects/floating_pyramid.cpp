// F2: a wire-frame pyramid of four drifting vertices, redrawn every frame on
// the hidden page of the 640x350 mode and then shown, so it never flickers.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "effects/effects.h"

namespace glimpt {

namespace {

constexpr int kVertices = 4;
constexpr int kPhases = 4;

// A line from one vertex to another, by vertex number (1 to 4).
struct Edge {
  int from;
  int to;
};
using EdgeOrder = std::array<Edge, 6>;

constexpr EdgeOrder kFirstPhaseEdges = {{{1, 2}, {1, 3}, {2, 3}, {2, 4}, {4, 1}, {3, 4}}};
constexpr EdgeOrder kLaterPhaseEdges = {{{2, 3}, {1, 2}, {3, 4}, {4, 1}, {2, 4}, {1, 3}}};
constexpr std::array<const EdgeOrder*, kPhases> kEdgesOfPhase = {&kFirstPhaseEdges, &kLaterPhaseEdges,
                                                                 &kLaterPhaseEdges, &kLaterPhaseEdges};

// One coordinate's rule in a phase: its step per frame, and the value that,
// when hit exactly, is replaced by the one at the other end of the range.
struct Motion {
  int16_t step;
  int16_t wrap_at;
  int16_t wrap_to;
};
using PhaseMotion = std::array<Motion, kVertices>;

constexpr Motion kRight{+1, 630, 1};
constexpr Motion kLeft{-1, 1, 630};
constexpr Motion kLeftToTwo{-1, 2, 630};  // vertices 2 and 4 in phase 1 wrap one early
constexpr Motion kUp{-1, 1, 340};
constexpr Motion kDown{+1, 340, 1};

constexpr std::array<PhaseMotion, kPhases> kXMotion = {{
    {kRight, kLeftToTwo, kRight, kLeftToTwo},
    {kLeft, kRight, kLeft, kRight},
    {kLeft, kRight, kLeft, kRight},
    {kRight, kLeft, kRight, kLeft},
}};
constexpr std::array<PhaseMotion, kPhases> kYMotion = {{
    {kUp, kUp, kDown, kDown},
    {kUp, kUp, kDown, kDown},
    {kDown, kDown, kUp, kUp},
    {kDown, kDown, kUp, kUp},
}};

// A vertex moves vertically only when its x is a multiple of this.
constexpr std::array<int16_t, kVertices> kYEvery = {3, 2, 3, 2};

// 1 to n, as the start draws them.
int16_t StartDraw(Machine& m, int n) { return static_cast<int16_t>(Floor(m.Random() * n + 1)); }
// 1 to n + 1, as each phase draws them.
int16_t PhaseDraw(Machine& m, int n) { return RoundToInt(m.Random() * n + 1); }

}  // namespace

void FloatingPyramid(Machine& m) {
  // Vertex v (1 to 4) is at index v - 1. A vertex that runs past its edge
  // may go on for a while (the wraps test for equality); int16_t wraps
  // rather than overflowing, and such a vertex is off the page either way.
  std::array<int16_t, kVertices> x{};
  std::array<int16_t, kVertices> y{};

  m.Randomize(m.SecondsSinceMidnight());
  int16_t drawing_page = 1;
  int16_t shown_page = 0;
  for (const int vertex : {4, 3, 1, 2}) {
    x[vertex - 1] = StartDraw(m, 630);
    y[vertex - 1] = StartDraw(m, 340);
  }
  int16_t a = StartDraw(m, 300);
  int16_t b = StartDraw(m, 5);
  int16_t colour = StartDraw(m, 15);

  for (;;) {
    for (int phase = 0; phase < kPhases; ++phase) {
      const int16_t frames = static_cast<int16_t>(std::abs(a - b));
      for (int16_t frame = 1; frame <= frames; ++frame) {
        m.SetPages(DisplayMode::Ega640x350x16, drawing_page, shown_page);
        m.ClearScreen();
        for (const Edge& edge : *kEdgesOfPhase[phase]) {
          const int from = edge.from - 1;
          const int to = edge.to - 1;
          m.DrawLine(At(x[from] + 1, y[from] + 1), At(x[to] + 1, y[to] + 1), colour);
        }
        if (!m.PollKey().empty()) return;

        const PhaseMotion& x_motion = kXMotion[phase];
        const PhaseMotion& y_motion = kYMotion[phase];
        for (int v = 0; v < kVertices; ++v) x[v] = static_cast<int16_t>(x[v] + x_motion[v].step);
        for (int v = 0; v < kVertices; ++v) {
          if (x[v] == x_motion[v].wrap_at) x[v] = x_motion[v].wrap_to;
        }
        for (int v = 0; v < kVertices; ++v) {
          if (y[v] == y_motion[v].wrap_at) y[v] = y_motion[v].wrap_to;
        }
        for (int v = 0; v < kVertices; ++v) {
          if (x[v] % kYEvery[v] == 0) y[v] = static_cast<int16_t>(y[v] + y_motion[v].step);
        }
        std::swap(drawing_page, shown_page);
      }
      a = PhaseDraw(m, 300);
      b = PhaseDraw(m, 5);
      colour = PhaseDraw(m, 15);
    }
    if (!m.PollKey().empty()) return;
  }
}

}  // namespace glimpt

// Raster primitives against SDL2_gfx on a 640 x 480 software surface, and a
// full-screen fill against memset. Items are pixels written.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "display/display.h"
#include "display/raster.h"

#ifdef GLIMPT_HAVE_SDL2_GFX
#include <SDL2/SDL.h>
#include <SDL2/SDL2_gfxPrimitives.h>
#endif

namespace glimpt {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Segment {
  int x1, y1, x2, y2;
};

// Lines about ten pixels long at random places and angles.
std::vector<Segment> ShortLines() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> x(10, kWidth - 10), y(10, kHeight - 10), angle(0, 2 * std::numbers::pi);
  std::vector<Segment> lines;
  for (int i = 0; i < 256; ++i) {
    const double cx = x(rng), cy = y(rng), a = angle(rng);
    lines.push_back({static_cast<int>(std::lround(cx - 5 * std::cos(a))),
                     static_cast<int>(std::lround(cy - 5 * std::sin(a))),
                     static_cast<int>(std::lround(cx + 5 * std::cos(a))),
                     static_cast<int>(std::lround(cy + 5 * std::sin(a)))});
  }
  return lines;
}

// Lines from edge to opposite edge, half of them mostly across, half mostly down.
std::vector<Segment> LongLines() {
  std::mt19937 rng(2);
  std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
  std::vector<Segment> lines;
  for (int i = 0; i < 64; ++i) {
    if (i % 2 == 0) {
      lines.push_back({0, y(rng), kWidth - 1, y(rng)});
    } else {
      lines.push_back({x(rng), 0, x(rng), kHeight - 1});
    }
  }
  return lines;
}

// Lines through the page with both ends some 30000 pixels off it.
std::vector<Segment> ClippedLines() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> x(0, kWidth - 1), y(0, kHeight - 1), angle(0, std::numbers::pi);
  std::vector<Segment> lines;
  for (int i = 0; i < 64; ++i) {
    const double cx = x(rng), cy = y(rng), a = angle(rng);
    const double dx = 30000 * std::cos(a), dy = 30000 * std::sin(a);
    lines.push_back({static_cast<int>(cx - dx), static_cast<int>(cy - dy), static_cast<int>(cx + dx),
                     static_cast<int>(cy + dy)});
  }
  return lines;
}

struct EllipseSize {
  int rx, ry;
};

// The bench ellipses: radius 10 as a circle, 78 with the 640 x 200 mode's aspect,
// and 300 as wide as the page allows.
EllipseSize EllipseOf(int radius) {
  switch (radius) {
    case 78: return {78, 33};
    case 300: return {300, 225};
    default: return {radius, radius};
  }
}

void BenchLines(benchmark::State& state, const std::vector<Segment>& lines) {
  Page page(kWidth, kHeight);
  int64_t pixels = 0;
  for (auto _ : state) {
    pixels = 0;
    for (const Segment& s : lines) pixels += DrawLinePixels(page, s.x1, s.y1, s.x2, s.y2, 15);
    benchmark::DoNotOptimize(page.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

void BenchEllipse(benchmark::State& state, int radius) {
  const EllipseSize size = EllipseOf(radius);
  Page page(kWidth, kHeight);
  int64_t pixels = 0;
  for (auto _ : state) {
    pixels = DrawEllipsePixels(page, kWidth / 2, kHeight / 2, size.rx, size.ry, 15);
    benchmark::DoNotOptimize(page.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// The inside of a radius-10 outline, painted again on every pass: the fill
// differs from the border, so painted pixels stay part of the region.
void BenchFillDisc(benchmark::State& state) {
  Page page(kWidth, kHeight);
  FillScratch scratch;
  DrawEllipsePixels(page, kWidth / 2, kHeight / 2, 10, 10, 1);
  int64_t pixels = 0;
  for (auto _ : state) {
    pixels = FloodFillPixels(page, kWidth / 2, kHeight / 2, 2, 1, scratch);
    benchmark::DoNotOptimize(page.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// An empty page filled whole, as the effects fill (border = fill), in
// alternating colours so that every pass paints every pixel.
void BenchFillFullscreen(benchmark::State& state) {
  Page page(kWidth, kHeight);
  FillScratch scratch;
  int64_t pixels = 0;
  uint8_t colour = 1;
  for (auto _ : state) {
    pixels += FloodFillPixels(page, kWidth / 2, kHeight / 2, colour, colour, scratch);
    colour ^= 1;
    benchmark::DoNotOptimize(page.pixels.data());
  }
  state.SetItemsProcessed(pixels);
}

// The rosette triangle of the 640 x 350 mode, turned a few degrees further
// each time as the effect turns it.
void BenchTurtleTriangle(benchmark::State& state) {
  Display display;
  display.SetMode(DisplayMode::Ega640x350x16);
  int64_t pixels = 0;
  int angle = 0;
  for (auto _ : state) {
    display.PlotPoint({320, 175}, 3);
    pixels += display.DrawTurtle("TA=" + std::to_string(angle) + ";F50 L100 E50");
    angle = (angle + 7) % 360;
  }
  state.SetItemsProcessed(pixels);
}

void BenchMemsetFullscreen(benchmark::State& state) {
  Page page(kWidth, kHeight);
  uint8_t colour = 1;
  for (auto _ : state) {
    std::memset(page.pixels.data(), colour, page.pixels.size());
    colour ^= 1;
    benchmark::DoNotOptimize(page.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(page.pixels.size()));
}

#ifdef GLIMPT_HAVE_SDL2_GFX

// An 8-bit software surface, like the page, with a grey ramp for a palette so
// that white maps to index 255.
class SdlCanvas {
 public:
  SdlCanvas() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
    if (surface_) {
      SDL_Color colours[256];
      for (int i = 0; i < 256; ++i) {
        const Uint8 v = static_cast<Uint8>(i);
        colours[i] = {v, v, v, 255};
      }
      SDL_SetPaletteColors(surface_->format->palette, colours, 0, 256);
      renderer_ = SDL_CreateSoftwareRenderer(surface_);
    }
  }
  ~SdlCanvas() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  bool ok() const { return renderer_ != nullptr; }

  void Clear() { SDL_FillRect(surface_, nullptr, 0); }
  // Pixels that are no longer 0.
  int64_t CountSet() const {
    int64_t n = 0;
    for (int y = 0; y < kHeight; ++y) {
      const Uint8* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
      for (int x = 0; x < kWidth; ++x) n += row[x] != 0;
    }
    return n;
  }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

// Draws once on a clear surface and counts the pixels set.
template <typename Draw>
int64_t CountPeerPixels(SdlCanvas& canvas, Draw&& draw) {
  canvas.Clear();
  draw(canvas.renderer());
  return canvas.CountSet();
}

// Times draw; `pixels` is what one call of it writes.
template <typename Draw>
void TimePeer(benchmark::State& state, SdlCanvas& canvas, int64_t pixels, Draw&& draw) {
  for (auto _ : state) {
    draw(canvas.renderer());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

template <typename Draw>
void BenchPeer(benchmark::State& state, Draw&& draw) {
  SdlCanvas canvas;
  if (!canvas.ok()) return state.SkipWithError(SDL_GetError());
  TimePeer(state, canvas, CountPeerPixels(canvas, draw), draw);
}

void DrawPeerLine(SDL_Renderer* renderer, const Segment& s) {
  lineRGBA(renderer, static_cast<Sint16>(s.x1), static_cast<Sint16>(s.y1), static_cast<Sint16>(s.x2),
           static_cast<Sint16>(s.y2), 255, 255, 255, 255);
}

// Pixels are counted line by line, as the page's lines count them, so that
// crossings count twice on both sides.
void BenchPeerLines(benchmark::State& state, const std::vector<Segment>& lines) {
  SdlCanvas canvas;
  if (!canvas.ok()) return state.SkipWithError(SDL_GetError());
  int64_t pixels = 0;
  for (const Segment& s : lines) {
    pixels += CountPeerPixels(canvas, [&](SDL_Renderer* renderer) { DrawPeerLine(renderer, s); });
  }
  TimePeer(state, canvas, pixels, [&](SDL_Renderer* renderer) {
    for (const Segment& s : lines) DrawPeerLine(renderer, s);
  });
}

void BenchPeerEllipse(benchmark::State& state, int radius) {
  const EllipseSize size = EllipseOf(radius);
  BenchPeer(state, [&](SDL_Renderer* renderer) {
    ellipseRGBA(renderer, kWidth / 2, kHeight / 2, static_cast<Sint16>(size.rx), static_cast<Sint16>(size.ry), 255,
                255, 255, 255);
  });
}

void BenchPeerFillDisc(benchmark::State& state) {
  BenchPeer(state, [&](SDL_Renderer* renderer) {
    filledEllipseRGBA(renderer, kWidth / 2, kHeight / 2, 10, 10, 255, 255, 255, 255);
  });
}

#endif  // GLIMPT_HAVE_SDL2_GFX

// The line sets live as long as the benchmarks that refer to them.
const std::vector<Segment> kShortLines = ShortLines();
const std::vector<Segment> kLongLines = LongLines();
const std::vector<Segment> kClippedLines = ClippedLines();

[[maybe_unused]] const bool kRegistered = [] {
  benchmark::RegisterBenchmark("Line/short", BenchLines, kShortLines);
  benchmark::RegisterBenchmark("Line/long", BenchLines, kLongLines);
  benchmark::RegisterBenchmark("Line/clipped", BenchLines, kClippedLines);
  for (const int radius : {10, 78, 300}) {
    benchmark::RegisterBenchmark(("Ellipse/" + std::to_string(radius)).c_str(), BenchEllipse, radius);
  }
  benchmark::RegisterBenchmark("Fill/disc10", BenchFillDisc);
  benchmark::RegisterBenchmark("Fill/fullscreen", BenchFillFullscreen);
  benchmark::RegisterBenchmark("Turtle/triangle", BenchTurtleTriangle);
#ifdef GLIMPT_HAVE_SDL2_GFX
  benchmark::RegisterBenchmark("Peer/SDL2gfx/Line/short", BenchPeerLines, kShortLines);
  benchmark::RegisterBenchmark("Peer/SDL2gfx/Line/long", BenchPeerLines, kLongLines);
  benchmark::RegisterBenchmark("Peer/SDL2gfx/Line/clipped", BenchPeerLines, kClippedLines);
  for (const int radius : {10, 78, 300}) {
    benchmark::RegisterBenchmark(("Peer/SDL2gfx/Ellipse/" + std::to_string(radius)).c_str(), BenchPeerEllipse,
                                 radius);
  }
  benchmark::RegisterBenchmark("Peer/SDL2gfx/Fill/disc10", BenchPeerFillDisc);
#endif
  benchmark::RegisterBenchmark("Limit/memset/fullscreen", BenchMemsetFullscreen);
  return true;
}();

}  // namespace
}  // namespace glimpt

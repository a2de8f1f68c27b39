// Raster primitives against their peers, on 640 x 480 pages unless a case
// says otherwise. Items are pixels written, counted on each side by what it
// really changed, so items per second compare per pixel.
//
// What each comparison shows:
// - Program vs Textbook: the same job written plainly, as in a graphics
//   course: Bresenham with a bounds check per pixel, the midpoint ellipse
//   (and arc) with a bounds check per pixel, a disc drawn a row at a time.
//   Being as fast as these says the exact clip and the closed outline cost
//   nothing in the common case; on clipped lines the textbook walks the
//   whole line, which shows what the exact clip saves.
// - Program vs SDL2gfx/Index8: SDL2_gfx through SDL's software renderer on an
//   8-bit surface like the page. Its palette has the drawn colour at entry 1,
//   so SDL's palette search (a linear search that stops at an exact match)
//   ends at once; a colour at entry 255 would make the search most of the
//   peer's time and flatter the program.
// - Program vs SDL2gfx/ARGB8888: the same peer on SDL's natural 32-bit
//   surface, where no palette search happens at all.
// - Disc/10 vs SDL2gfx Disc/10 and Textbook/Disc/10: a filled disc as the
//   effects draw one (the outline, then a flood fill bounded by it) against
//   a filled-ellipse call that knows its shape; the textbook row-at-a-time
//   disc is the floor for any fill that must first find its rows.
// - Fill vs Limit/memset: a fill of a page with content against writing the
//   whole page once; the ratio of time per pixel is the fill's overhead for
//   finding its spans. The pages: one dot every 10 x 10 pixels, the Night
//   Moon sky once its stars are out, a page of the 16 Color Prism's fans.
//   "as_border" fills as the effects mostly do, the fill being the border
//   colour; the others fill with another colour, which must also tell the
//   pixels it painted from those already of its colour. An empty page is the
//   best case and is kept only as that.
// - Line/pillars, Turtle/triangle, Text/glyphs: the drawing that dominates
//   3-D Pillars, the rosette and Time Display, for their own sake.
// The line sets, ellipse sizes and pages are built once, before timing; every
// timed loop ends by making its page observable, so nothing is optimised away.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/raster_ellipses.h"
#include "display/raster_fill.h"
#include "display/raster_lines.h"
#include "effects/effects.h"
#include "linux/posix_file_store.h"
#include "runner/headless_host.h"
#include "runner/key_script.h"
#include "machine/machine.h"

#ifdef GLIMPT_HAVE_SDL2_GFX
#include <SDL2/SDL.h>
#include <SDL2/SDL2_gfxPrimitives.h>
#endif

namespace glimpt {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr uint8_t kInk = 15;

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

// The 3-D Pillars sweep: every column of the 320 x 200 page, top to bottom,
// one pixel past the bottom edge as the effect draws it.
std::vector<Segment> PillarColumns() {
  std::vector<Segment> lines;
  for (int x = 0; x < 320; ++x) lines.push_back({x, 0, x, 200});
  return lines;
}

struct LineSet {
  const char* name;
  std::vector<Segment> lines;
  int width = kWidth, height = kHeight;
};

const std::vector<LineSet>& LineSets() {
  static const std::vector<LineSet> sets = {
      {"short", ShortLines()},
      {"long", LongLines()},
      {"clipped", ClippedLines()},
      {"pillars", PillarColumns(), 320, 200},
  };
  return sets;
}

struct EllipseSize {
  const char* name;
  int rx, ry;
};

// Radius 10 as a circle (Crazy Circles), 78 with the 640 x 200 mode's aspect
// (Time Display), 300 as wide as the page allows.
constexpr std::array<EllipseSize, 3> kEllipses{{{"10", 10, 10}, {"78", 78, 33}, {"300", 300, 225}}};

// Arcs of circles (the peer draws circular arcs only), counter-clockwise on
// the screen from start to end in radians.
struct ArcCase {
  const char* name;
  int r;
  double start, end;
};
constexpr std::array<ArcCase, 2> kArcs{{{"20", 20, 0.6, 4.2}, {"150", 150, 5.5, 2.0}}};

// Pixels of a page that differ from 0.
int64_t CountSet(const Page& page) {
  return std::count_if(page.pixels.begin(), page.pixels.end(), [](uint8_t v) { return v != 0; });
}

// Draws once on a clear page and counts what changed.
int64_t CountOnClearPage(int width, int height, const std::function<void(Page&)>& draw) {
  Page page(width, height);
  draw(page);
  return CountSet(page);
}

// Times draw on a page; `pixels` is what one call writes.
void TimeOnPage(benchmark::State& state, int width, int height, int64_t pixels,
                const std::function<void(Page&)>& draw) {
  Page page(width, height);
  for (auto _ : state) {
    draw(page);
    benchmark::DoNotOptimize(page.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// ---------------------------------------------------------------------------
// Textbook references, written plainly.

void TextbookPlot(Page& page, int64_t x, int64_t y, uint8_t attr) {
  if (x >= 0 && y >= 0 && x < page.width && y < page.height) page.pixels[y * page.width + x] = attr;
}

// Bresenham's line, every pixel checked against the page.
void TextbookLine(Page& page, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t attr) {
  const int64_t dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int64_t dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    TextbookPlot(page, x1, y1, attr);
    if (x1 == x2 && y1 == y2) return;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// Calls plot(u, v) for the first quadrant of the midpoint ellipse.
template <typename Plot>
void MidpointQuadrant(int64_t rx, int64_t ry, Plot&& plot) {
  const int64_t rx2 = rx * rx, ry2 = ry * ry;
  int64_t x = 0, y = ry;
  int64_t px = 0, py = 2 * rx2 * y;
  // Decision terms times 4, to stay in integers.
  int64_t p = 4 * ry2 - 4 * rx2 * ry + rx2;
  plot(x, y);
  while (px < py) {
    ++x;
    px += 2 * ry2;
    if (p < 0) {
      p += 4 * (ry2 + px);
    } else {
      --y;
      py -= 2 * rx2;
      p += 4 * (ry2 + px - py);
    }
    plot(x, y);
  }
  p = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y > 0) {
    --y;
    py -= 2 * rx2;
    if (p > 0) {
      p += 4 * (rx2 - py);
    } else {
      ++x;
      px += 2 * ry2;
      p += 4 * (rx2 - py + px);
    }
    plot(x, y);
  }
}

// The midpoint ellipse, four mirrored pixels per step, each checked.
void TextbookEllipse(Page& page, int64_t cx, int64_t cy, int64_t rx, int64_t ry, uint8_t attr) {
  MidpointQuadrant(rx, ry, [&](int64_t u, int64_t v) {
    TextbookPlot(page, cx + u, cy + v, attr);
    TextbookPlot(page, cx - u, cy + v, attr);
    TextbookPlot(page, cx + u, cy - v, attr);
    TextbookPlot(page, cx - u, cy - v, attr);
  });
}

// The midpoint ellipse keeping the pixels whose direction lies in the arc,
// by two cross products against the arc's end directions.
void TextbookArc(Page& page, int64_t cx, int64_t cy, int64_t r, double start, double end, uint8_t attr) {
  const double sx = std::cos(start), sy = std::sin(start), ex = std::cos(end), ey = std::sin(end);
  double sweep = end - start;
  if (sweep < 0) sweep += 2 * std::numbers::pi;
  const bool narrow = sweep <= std::numbers::pi;
  const auto in_arc = [&](double x, double y) {  // y upwards
    const double after_start = sx * y - sy * x, before_end = x * ey - y * ex;
    return narrow ? after_start >= 0 && before_end >= 0 : after_start >= 0 || before_end >= 0;
  };
  const auto plot = [&](int64_t u, int64_t v) {
    if (in_arc(static_cast<double>(u), static_cast<double>(-v))) TextbookPlot(page, cx + u, cy + v, attr);
  };
  MidpointQuadrant(r, r, [&](int64_t u, int64_t v) {
    plot(u, v);
    plot(-u, v);
    plot(u, -v);
    plot(-u, -v);
  });
}

// A filled ellipse a row at a time, each row's half width from the equation.
void TextbookDisc(Page& page, int64_t cx, int64_t cy, int64_t rx, int64_t ry, uint8_t attr) {
  for (int64_t v = -ry; v <= ry; ++v) {
    const int64_t y = cy + v;
    if (y < 0 || y >= page.height) continue;
    const double t = static_cast<double>(v) / static_cast<double>(ry);
    const auto w = static_cast<int64_t>(static_cast<double>(rx) * std::sqrt(std::max(0.0, 1 - t * t)) + 0.5);
    const int64_t x1 = std::max<int64_t>(0, cx - w), x2 = std::min<int64_t>(page.width - 1, cx + w);
    if (x1 <= x2) std::memset(page.Row(static_cast<int>(y)) + x1, attr, static_cast<size_t>(x2 - x1 + 1));
  }
}

// ---------------------------------------------------------------------------
// The program and the textbook.

void BenchProgramLines(benchmark::State& state, const LineSet* set) {
  int64_t pixels = 0;
  {
    Page page(set->width, set->height);
    for (const Segment& s : set->lines) pixels += DrawLinePixels(page, s.x1, s.y1, s.x2, s.y2, kInk);
  }
  TimeOnPage(state, set->width, set->height, pixels, [&](Page& page) {
    for (const Segment& s : set->lines) DrawLinePixels(page, s.x1, s.y1, s.x2, s.y2, kInk);
  });
}

void BenchTextbookLines(benchmark::State& state, const LineSet* set) {
  int64_t pixels = 0;
  for (const Segment& s : set->lines) {
    pixels += CountOnClearPage(set->width, set->height,
                               [&](Page& page) { TextbookLine(page, s.x1, s.y1, s.x2, s.y2, kInk); });
  }
  TimeOnPage(state, set->width, set->height, pixels, [&](Page& page) {
    for (const Segment& s : set->lines) TextbookLine(page, s.x1, s.y1, s.x2, s.y2, kInk);
  });
}

void BenchProgramEllipse(benchmark::State& state, const EllipseSize* e) {
  const auto draw = [&](Page& page) { DrawEllipsePixels(page, kWidth / 2, kHeight / 2, e->rx, e->ry, kInk); };
  TimeOnPage(state, kWidth, kHeight, CountOnClearPage(kWidth, kHeight, draw), draw);
}

void BenchTextbookEllipse(benchmark::State& state, const EllipseSize* e) {
  const auto draw = [&](Page& page) { TextbookEllipse(page, kWidth / 2, kHeight / 2, e->rx, e->ry, kInk); };
  TimeOnPage(state, kWidth, kHeight, CountOnClearPage(kWidth, kHeight, draw), draw);
}

void BenchProgramArc(benchmark::State& state, const ArcCase* a) {
  const auto draw = [&](Page& page) {
    DrawEllipseArcPixels(page, kWidth / 2, kHeight / 2, a->r, a->r, kInk, a->start, a->end);
  };
  TimeOnPage(state, kWidth, kHeight, CountOnClearPage(kWidth, kHeight, draw), draw);
}

void BenchTextbookArc(benchmark::State& state, const ArcCase* a) {
  const auto draw = [&](Page& page) { TextbookArc(page, kWidth / 2, kHeight / 2, a->r, a->start, a->end, kInk); };
  TimeOnPage(state, kWidth, kHeight, CountOnClearPage(kWidth, kHeight, draw), draw);
}

// A filled radius-10 disc as the effects draw one: the outline, then a fill
// whose border is the outline's colour. The colour alternates, so that every
// pass paints the whole disc again.
void BenchProgramDisc(benchmark::State& state) {
  Page page(kWidth, kHeight);
  FillScratch scratch;
  int64_t pixels = 0;
  uint8_t colour = 1;
  for (auto _ : state) {
    pixels += DrawEllipsePixels(page, kWidth / 2, kHeight / 2, 10, 10, colour);
    pixels += FloodFillPixels(page, kWidth / 2, kHeight / 2, colour, colour, scratch);
    colour ^= 3;
    benchmark::DoNotOptimize(page.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
}

// The inside of a radius-10 outline, painted again on every pass: the fill
// differs from the border, so painted pixels stay part of the region.
void BenchProgramDiscInside(benchmark::State& state) {
  Page page(kWidth, kHeight);
  FillScratch scratch;
  DrawEllipsePixels(page, kWidth / 2, kHeight / 2, 10, 10, 1);
  int64_t pixels = 0;
  for (auto _ : state) {
    pixels = FloodFillPixels(page, kWidth / 2, kHeight / 2, 2, 1, scratch);
    benchmark::DoNotOptimize(page.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

void BenchTextbookDisc(benchmark::State& state) {
  const auto draw = [&](Page& page) { TextbookDisc(page, kWidth / 2, kHeight / 2, 10, 10, kInk); };
  TimeOnPage(state, kWidth, kHeight, CountOnClearPage(kWidth, kHeight, draw), draw);
}

// ---------------------------------------------------------------------------
// Fills of whole pages.

struct FillPage {
  Page page;
  int x, y;  // where the fill starts
  uint8_t border;
  // Draws the page again after a fill; by default a copy is taken back.
  std::function<void(Page&)> redraw;
};

void DrawDots(Page& page) {
  page.Fill(0);
  for (int y = 5; y < kHeight; y += 10) {
    for (int x = 5; x < kWidth; x += 10) page.Set(x, y, 1);
  }
}

// One dot of attribute 1 every 10 x 10 pixels. It is drawn again rather
// than copied back, so that the page is in the cache as the effects' pages
// are (a copy of a page moves twice its size through the caches).
FillPage DottedPage() {
  FillPage f{Page(kWidth, kHeight), kWidth / 2, kHeight / 2, 1, DrawDots};
  DrawDots(f.page);
  return f;
}

// The shown page of an effect after some virtual time on the headless host.
Page EffectPage(const std::function<void(Machine&)>& effect, int seconds) {
  PosixFileStore files;
  HeadlessHost host(ParseKeyScript("wait:" + std::to_string(seconds) + "s"), files);
  Machine m(host);
  try {
    m.RunEffect([&] { effect(m); });
  } catch (const ProgramExit&) {
  }
  return m.display().shown_page();
}

// The border is the page's most common attribute other than the start's.
FillPage WithBusiestBorder(Page page, int x, int y) {
  std::array<int64_t, 256> counts{};
  for (const uint8_t v : page.pixels) ++counts[v];
  counts[page.At(x, y)] = -1;
  const auto border = static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  return {std::move(page), x, y, border, nullptr};
}

// Night Moon's sky once the first stars are out (the fill starts in the sky).
FillPage NightSkyPage() {
  const int16_t delay = 1000;
  return WithBusiestBorder(EffectPage([&](Machine& m) { NightMoon(m, delay); }, 20), kWidth / 2, 40);
}

// A page of the 16 Color Prism's fans of lines.
FillPage PrismPage() {
  const int16_t delay = 1000, interval = 20, speed = 5;
  return WithBusiestBorder(
      EffectPage([&](Machine& m) { SixteenColorPrism(m, delay, interval, speed); }, 20), kWidth / 2, kHeight / 2);
}

// The fill paints over everything but the border, in two alternating
// colours, so each pass paints the whole region again.
void BenchFillContent(benchmark::State& state, const std::function<FillPage()>* make) {
  FillPage f = (*make)();
  FillScratch scratch;
  int64_t pixels = 0;
  const uint8_t first = f.border == 13 ? 11 : 13;
  const uint8_t second = f.border == 14 ? 12 : 14;
  uint8_t colour = first;
  for (auto _ : state) {
    pixels += FloodFillPixels(f.page, f.x, f.y, colour, f.border, scratch);
    colour = colour == first ? second : first;
    benchmark::DoNotOptimize(f.page.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
}

// As the effects fill (the fill is the border): the page is set back
// untimed before every pass, since the fill turns the region into border.
void BenchFillContentAsBorder(benchmark::State& state, const std::function<FillPage()>* make) {
  const FillPage f = (*make)();
  Page page = f.page;
  FillScratch scratch;
  int64_t pixels = 0;
  const uint8_t colour = f.border;
  for (auto _ : state) {
    state.PauseTiming();
    if (f.redraw) {
      f.redraw(page);
    } else {
      std::memcpy(page.pixels.data(), f.page.pixels.data(), page.pixels.size());
    }
    state.ResumeTiming();
    pixels += FloodFillPixels(page, f.x, f.y, colour, colour, scratch);
    benchmark::DoNotOptimize(page.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
}

// The best case: an empty page filled whole, in alternating colours.
void BenchFillEmpty(benchmark::State& state) {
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

// A line of graphics text, as Time Display prints its clock.
void BenchGlyphs(benchmark::State& state) {
  Display display;
  display.SetMode(DisplayMode::Ega640x200x16);
  int64_t glyphs = 0;
  for (auto _ : state) {
    display.Locate(12, 30);
    display.PrintText("12:34:56", false);
    glyphs += 8;
    benchmark::DoNotOptimize(display.drawing_page().pixels.data());
  }
  state.SetItemsProcessed(glyphs);
}

#ifdef GLIMPT_HAVE_SDL2_GFX

// A software surface with SDL's software renderer on it. The 8-bit one's
// palette has black at entry 0 and white, the colour drawn, at entry 1.
class SdlCanvas {
 public:
  SdlCanvas(Uint32 format, int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(format), format);
    if (!surface_) return;
    if (surface_->format->palette) {
      SDL_Color colours[256];
      for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<Uint8>(i);
        colours[i] = {v, v, v, 255};
      }
      colours[1] = {255, 255, 255, 255};
      colours[255] = {254, 254, 254, 255};
      SDL_SetPaletteColors(surface_->format->palette, colours, 0, 256);
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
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
    const int bytes = surface_->format->BytesPerPixel;
    int64_t n = 0;
    for (int y = 0; y < surface_->h; ++y) {
      const Uint8* row = static_cast<const Uint8*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
      for (int x = 0; x < surface_->w * bytes; x += bytes) {
        bool set = false;
        for (int b = 0; b < bytes; ++b) set = set || row[x + b] != 0;
        n += set;
      }
    }
    return n;
  }
  const void* pixels() const { return surface_->pixels; }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

using PeerDraw = std::function<void(SDL_Renderer*)>;

// Counts each call's pixels on a clear surface (so crossings count twice, as
// on the program's side), then times them all.
void BenchPeer(benchmark::State& state, Uint32 format, int width, int height, const std::vector<PeerDraw>& calls) {
  SdlCanvas canvas(format, width, height);
  if (!canvas.ok()) return state.SkipWithError(SDL_GetError());
  int64_t pixels = 0;
  for (const PeerDraw& call : calls) {
    canvas.Clear();
    call(canvas.renderer());
    pixels += canvas.CountSet();
  }
  for (auto _ : state) {
    for (const PeerDraw& call : calls) call(canvas.renderer());
    benchmark::DoNotOptimize(canvas.pixels());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

void BenchPeerLines(benchmark::State& state, Uint32 format, const LineSet* set) {
  std::vector<PeerDraw> calls;
  for (const Segment& s : set->lines) {
    calls.push_back([s](SDL_Renderer* renderer) {
      lineRGBA(renderer, static_cast<Sint16>(s.x1), static_cast<Sint16>(s.y1), static_cast<Sint16>(s.x2),
               static_cast<Sint16>(s.y2), 255, 255, 255, 255);
    });
  }
  BenchPeer(state, format, set->width, set->height, calls);
}

void BenchPeerEllipse(benchmark::State& state, Uint32 format, const EllipseSize* e) {
  BenchPeer(state, format, kWidth, kHeight, {[e](SDL_Renderer* renderer) {
              ellipseRGBA(renderer, kWidth / 2, kHeight / 2, static_cast<Sint16>(e->rx), static_cast<Sint16>(e->ry),
                          255, 255, 255, 255);
            }});
}

// SDL2_gfx's arcs run clockwise on the screen in degrees: the program's arc
// from a to b is the peer's from -b to -a.
void BenchPeerArc(benchmark::State& state, Uint32 format, const ArcCase* a) {
  const auto degrees = [](double radians) {
    return static_cast<Sint16>(std::lround(360 - radians * 180 / std::numbers::pi) % 360);
  };
  BenchPeer(state, format, kWidth, kHeight, {[a, degrees](SDL_Renderer* renderer) {
              arcRGBA(renderer, kWidth / 2, kHeight / 2, static_cast<Sint16>(a->r), degrees(a->end), degrees(a->start),
                      255, 255, 255, 255);
            }});
}

void BenchPeerDisc(benchmark::State& state, Uint32 format) {
  BenchPeer(state, format, kWidth, kHeight, {[](SDL_Renderer* renderer) {
              filledEllipseRGBA(renderer, kWidth / 2, kHeight / 2, 10, 10, 255, 255, 255, 255);
            }});
}

struct PeerFormat {
  const char* name;
  Uint32 format;
};
constexpr std::array<PeerFormat, 2> kPeerFormats{{{"Index8", SDL_PIXELFORMAT_INDEX8},
                                                  {"ARGB8888", SDL_PIXELFORMAT_ARGB8888}}};

#endif  // GLIMPT_HAVE_SDL2_GFX

const std::function<FillPage()> kDotted = DottedPage;
const std::function<FillPage()> kNightSky = NightSkyPage;
const std::function<FillPage()> kPrism = PrismPage;

[[maybe_unused]] const bool kRegistered = [] {
  const auto reg = [](const std::string& name, auto&& fn, auto... args) {
    benchmark::RegisterBenchmark(name.c_str(), fn, args...);
  };
  for (const LineSet& set : LineSets()) {
    reg(std::string("Line/") + set.name, BenchProgramLines, &set);
    reg(std::string("Textbook/Line/") + set.name, BenchTextbookLines, &set);
  }
  for (const EllipseSize& e : kEllipses) {
    reg(std::string("Ellipse/") + e.name, BenchProgramEllipse, &e);
    reg(std::string("Textbook/Ellipse/") + e.name, BenchTextbookEllipse, &e);
  }
  for (const ArcCase& a : kArcs) {
    reg(std::string("Arc/") + a.name, BenchProgramArc, &a);
    reg(std::string("Textbook/Arc/") + a.name, BenchTextbookArc, &a);
  }
  reg("Disc/10", BenchProgramDisc);
  reg("Disc/10/inside", BenchProgramDiscInside);
  reg("Textbook/Disc/10", BenchTextbookDisc);
#ifdef GLIMPT_HAVE_SDL2_GFX
  for (const PeerFormat& f : kPeerFormats) {
    const std::string peer = std::string("Peer/SDL2gfx/") + f.name + "/";
    for (const LineSet& set : LineSets()) {
      reg(peer + "Line/" + set.name, BenchPeerLines, f.format, &set);
    }
    for (const EllipseSize& e : kEllipses) reg(peer + "Ellipse/" + e.name, BenchPeerEllipse, f.format, &e);
    for (const ArcCase& a : kArcs) reg(peer + "Arc/" + a.name, BenchPeerArc, f.format, &a);
    reg(peer + "Disc/10", BenchPeerDisc, f.format);
  }
#endif
  reg("Fill/dotted", BenchFillContent, &kDotted);
  reg("Fill/dotted/as_border", BenchFillContentAsBorder, &kDotted);
  reg("Fill/night_sky", BenchFillContent, &kNightSky);
  reg("Fill/night_sky/as_border", BenchFillContentAsBorder, &kNightSky);
  reg("Fill/prism", BenchFillContent, &kPrism);
  reg("Fill/prism/as_border", BenchFillContentAsBorder, &kPrism);
  reg("Fill/empty", BenchFillEmpty);
  reg("Limit/memset/fullscreen", BenchMemsetFullscreen);
  reg("Turtle/triangle", BenchTurtleTriangle);
  reg("Text/glyphs", BenchGlyphs);
  return true;
}();

}  // namespace
}  // namespace glimpt

// The sharp scaler: a whole picture of each mode's size into the picture
// areas of common windows and screens, and the small regions a frame of an
// effect or the menu typically changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/frame.h"
#include "display/scaler.h"

namespace glimpt {
namespace {

struct Size {
  int w, h;
};
constexpr Size kSources[] = {{720, 400}, {640, 480}, {640, 350}, {320, 200}};
// 640 x 480 and 1280 x 960 windows, 1000 x 750, and the picture areas of 1600 x 900 and 3840 x 2160 screens.
constexpr Size kOutputs[] = {{640, 480}, {1280, 960}, {1000, 750}, {1200, 900}, {2880, 2160}};

std::vector<uint32_t> Picture(Size s) {
  std::mt19937 rng(7);
  std::vector<uint32_t> p(static_cast<size_t>(s.w) * s.h);
  // Runs of equal pixels, as the screens have.
  for (size_t i = 0; i < p.size(); i += 8) {
    const uint32_t c = rng() & 0xFFFFFF;
    for (size_t k = i; k < i + 8 && k < p.size(); ++k) p[k] = c;
  }
  return p;
}

void BM_ScaleWholePicture(benchmark::State& state) {
  const Size src = kSources[state.range(0)];
  const Size dst = kOutputs[state.range(1)];
  const std::vector<uint32_t> picture = Picture(src);
  std::vector<uint32_t> out(static_cast<size_t>(dst.w) * dst.h);
  SharpScaler scaler;
  scaler.Configure(src.w, src.h, dst.w, dst.h);
  for (auto _ : state) {
    scaler.Scale(picture.data(), src.w, out.data(), dst.w, {0, 0, src.w, src.h});
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(src.w) + "x" + std::to_string(src.h) + " -> " + std::to_string(dst.w) + "x" +
                 std::to_string(dst.h));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_ScaleWholePicture)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);

// The free function, which prepares its weights on every call.
void BM_ScaleSharpFunction(benchmark::State& state) {
  const Size src = kSources[0];
  const Size dst = kOutputs[state.range(0)];
  const std::vector<uint32_t> picture = Picture(src);
  std::vector<uint32_t> out(static_cast<size_t>(dst.w) * dst.h);
  for (auto _ : state) {
    ScaleSharp(picture.data(), src.w, src.h, src.w, out.data(), dst.w, dst.h, dst.w);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("720x400 -> " + std::to_string(dst.w) + "x" + std::to_string(dst.h));
}
BENCHMARK(BM_ScaleSharpFunction)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Small changes into the 4K picture area: one text cell, a 100-pixel line
// of a 320 x 200 mode, a 40 x 40 box of a 640 x 350 mode.
void BM_ScaleRegionAt4K(benchmark::State& state) {
  struct Case {
    Size src;
    PixelRect changed;
    const char* label;
  };
  const Case cases[] = {{{720, 400}, {9 * 40, 16 * 12, 9, 16}, "one text cell"},
                        {{320, 200}, {100, 50, 100, 1}, "a line of 100 pixels, 320x200"},
                        {{640, 350}, {300, 150, 40, 40}, "a 40x40 box, 640x350"}};
  const Case& c = cases[state.range(0)];
  const Size dst = kOutputs[4];
  const std::vector<uint32_t> picture = Picture(c.src);
  std::vector<uint32_t> out(static_cast<size_t>(dst.w) * dst.h);
  SharpScaler scaler;
  scaler.Configure(c.src.w, c.src.h, dst.w, dst.h);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scaler.Scale(picture.data(), c.src.w, out.data(), dst.w, c.changed));
    benchmark::ClobberMemory();
  }
  state.SetLabel(c.label);
}
BENCHMARK(BM_ScaleRegionAt4K)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The nearest-neighbour scaling the window used before, for comparison.
void BM_NearestWholePicture(benchmark::State& state) {
  const Size dst = kOutputs[state.range(0)];
  Frame frame{720, 400, Picture({720, 400})};
  std::vector<uint32_t> out(static_cast<size_t>(dst.w) * dst.h);
  for (auto _ : state) {
    ScaleFrame(frame, out.data(), dst.w, dst.h, dst.w);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("720x400 -> " + std::to_string(dst.w) + "x" + std::to_string(dst.h));
}
BENCHMARK(BM_NearestWholePicture)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// What one frame of 3-D Pillars asks of the window: a band of 132 of the 320
// columns, its place moving on each frame, scaled into the picture area of a
// full screen's surface (the screen's own row pitch, letterboxed), so that
// the output is no warmer in the caches than the window's is.
void BM_PillarsBand(benchmark::State& state) {
  struct Screen {
    int w, h;
  };
  constexpr Screen kScreens[] = {{1600, 900}, {3840, 2160}};
  const Screen screen = kScreens[state.range(0)];
  const Size src{320, 200};
  const int picture_w = screen.h * 4 / 3, picture_x = (screen.w - picture_w) / 2;
  std::vector<uint32_t> picture(static_cast<size_t>(src.w) * src.h);
  // Columns of one colour each, as the pillars draw them.
  for (int y = 0; y < src.h; ++y) {
    for (int x = 0; x < src.w; ++x) picture[static_cast<size_t>(y) * src.w + x] = 0x010203u * static_cast<uint32_t>(x);
  }
  std::vector<uint32_t> surface(static_cast<size_t>(screen.w) * screen.h);
  SharpScaler scaler;
  scaler.Configure(src.w, src.h, picture_w, screen.h);
  int x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        scaler.Scale(picture.data(), src.w, surface.data() + picture_x, screen.w, {x, 0, 132, src.h}));
    benchmark::ClobberMemory();
    x = (x + 132) % (src.w - 132);
  }
  state.SetLabel("320x200 -> " + std::to_string(picture_w) + "x" + std::to_string(screen.h) + ", 132 columns");
}
BENCHMARK(BM_PillarsBand)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glimpt

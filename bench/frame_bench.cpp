// The cost of turning the display into a picture for the window: the
// indexed-to-XRGB rendering of each kind of mode, and the scaling into the
// window's picture area (twice 640 x 480).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/display.h"
#include "display/frame.h"

namespace glimpt {
namespace {

Display DisplayIn(DisplayMode mode) {
  Display d;
  if (mode == DisplayMode::Text80x25) {
    for (int row = 1; row <= 25; ++row) {
      d.Locate(row, 1);
      d.PrintText(std::string(80, static_cast<char>('A' + row)), false);
    }
    return d;
  }
  d.SetMode(mode);
  for (int i = 0; i < 200; ++i) d.DrawLine({0, i}, {d.info().width - 1, d.info().height - 1 - i}, i);
  return d;
}

void BM_RenderFrame(benchmark::State& state) {
  const auto mode = static_cast<DisplayMode>(state.range(0));
  const Display d = DisplayIn(mode);
  Frame frame;
  for (auto _ : state) {
    RenderFrame(d, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetLabel(std::string(ModeName(mode)));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frame.pixels.size()));
}
BENCHMARK(BM_RenderFrame)
    ->Arg(static_cast<int>(DisplayMode::Text80x25))
    ->Arg(static_cast<int>(DisplayMode::Vga640x480x16))
    ->Arg(static_cast<int>(DisplayMode::Vga320x200x256))
    ->Unit(benchmark::kMicrosecond);

void BM_ScaleFrameTo1280x960(benchmark::State& state) {
  const auto mode = static_cast<DisplayMode>(state.range(0));
  const Display d = DisplayIn(mode);
  Frame frame;
  RenderFrame(d, frame);
  std::vector<uint32_t> out(1280 * 960);
  for (auto _ : state) {
    ScaleFrame(frame, out.data(), 1280, 960, 1280);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(ModeName(mode)));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_ScaleFrameTo1280x960)
    ->Arg(static_cast<int>(DisplayMode::Text80x25))
    ->Arg(static_cast<int>(DisplayMode::Vga640x480x16))
    ->Arg(static_cast<int>(DisplayMode::Vga320x200x256))
    ->Unit(benchmark::kMicrosecond);

// What the window renders for one frame of 3-D Pillars: 132 of the 320
// columns drawn again in new colours, rendered and compared with what the
// frame held.
void BM_RenderPillarsBand(benchmark::State& state) {
  Display d;
  d.SetMode(DisplayMode::Vga320x200x256);
  Frame frame;
  RenderFrame(d, frame);
  int x = 0, colour = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int c = x; c < x + 132; ++c) d.DrawLine({c, 0}, {c, 199}, (c + colour) & 255);
    d.ForgetChanges();
    state.ResumeTiming();
    benchmark::DoNotOptimize(RenderFrameArea(d, frame, {x, 0, 132, 200}));
    x = (x + 132) % (320 - 132);
    ++colour;
  }
}
BENCHMARK(BM_RenderPillarsBand)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace glimpt

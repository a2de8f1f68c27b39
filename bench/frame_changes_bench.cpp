// What each effect changes a frame, against what the hosts render and send
// for it: each effect for 20 virtual seconds on a host that renders the
// display's changed area as the window and the page do. Counters per
// presented frame: area_px (the pixels the display reported changed, which
// are rendered and compared), rects and rect_px (the changed tiles that
// RenderFrameArea returns), changed_px (the pixels that really differ from
// the frame before). The time is that of the whole run, effect included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/frame.h"
#include "linux/posix_file_store.h"
#include "machine/machine.h"
#include "runner/saver_settings.h"
#include "shell/program.h"
#include "shell/settings_file.h"

namespace glimpt {
namespace {

class ChangeCountingHost : public Host {
 public:
  ChangeCountingHost(int64_t frames, bool count_pixels) : frames_(frames), count_pixels_(count_pixels) {}
  void Present(const Display& display) override {
    ++boundaries_;
    pending_ = UnionOf(pending_, FrameAreaOf(display, display.changes()));
    if (display.generation() == generation_) return;
    generation_ = display.generation();
    const PixelRect area = pending_;
    pending_ = {};
    if (count_pixels_) previous_ = frame_.pixels;
    const FrameChanges changes = RenderFrameArea(display, frame_, area);
    if (changes.empty()) return;
    ++frames;
    area_px += area.w * static_cast<int64_t>(area.h);
    rects += static_cast<int64_t>(changes.rects.size());
    for (const PixelRect& r : changes.rects) rect_px += r.w * static_cast<int64_t>(r.h);
    if (count_pixels_ && previous_.size() == frame_.pixels.size()) {
      for (size_t i = 0; i < previous_.size(); ++i) changed_px += previous_[i] != frame_.pixels[i];
    }
  }
  int64_t Pace(int64_t virtual_ns) override { return virtual_ns; }
  void TakeInput(int64_t, const Display&, std::vector<KeyPress>&) override {}
  bool QuitRequested() const override { return boundaries_ >= frames_; }
  FileStore& Files() override { return store_; }

  int64_t frames = 0, area_px = 0, rects = 0, rect_px = 0, changed_px = 0;

 private:
  int64_t frames_;
  bool count_pixels_;
  int64_t boundaries_ = 0;
  uint64_t generation_ = ~0ull;
  PixelRect pending_;
  Frame frame_;
  std::vector<uint32_t> previous_;
  PosixFileStore files_;
  SaverSettingsStore store_{files_, SettingsLine(1000, 20, 5)};
};

void RunEffect(ChangeCountingHost& host, int key) {
  Machine m(host);
  ProgramOptions options;
  options.effect_key = key;
  options.settings_file = "/nonexistent/SAVEDELA.Y";  // the shipped values, as saver mode takes them
  try {
    RunProgram(m, options);
  } catch (const ProgramExit&) {
  }
}

constexpr int kSeconds = 20;

void BM_FrameChanges(benchmark::State& state) {
  const int key = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ChangeCountingHost host(int64_t{kSeconds} * Machine::kFramesPerSecond, false);
    RunEffect(host, key);
  }
  ChangeCountingHost counted(int64_t{kSeconds} * Machine::kFramesPerSecond, true);
  RunEffect(counted, key);
  const double frames = static_cast<double>(std::max<int64_t>(counted.frames, 1));
  state.SetLabel("F" + std::to_string(key));
  state.counters["frames_per_s"] = static_cast<double>(counted.frames) / kSeconds;
  state.counters["area_px"] = static_cast<double>(counted.area_px) / frames;
  state.counters["rects"] = static_cast<double>(counted.rects) / frames;
  state.counters["rect_px"] = static_cast<double>(counted.rect_px) / frames;
  state.counters["changed_px"] = static_cast<double>(counted.changed_px) / frames;
}
BENCHMARK(BM_FrameChanges)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glimpt

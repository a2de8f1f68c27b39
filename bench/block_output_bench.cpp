// What the window's CPU path costs a frame for each effect, on the
// program's side: the changed parts of each frame scaled and handed to
// blocks that are only counted (the X server's work is picture_cost.sh's).
// Each effect runs 20 virtual seconds on a host that renders as the window
// does; the time is that of the output alone. Counters per changed frame:
// sends (blocks, one request each under X11) and sent_px (their pixels).
// Arguments: the effect's key, the window's width and height.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "display/frame.h"
#include "linux/block_output.h"
#include "linux/posix_file_store.h"
#include "machine/machine.h"
#include "runner/saver_settings.h"
#include "shell/program.h"
#include "shell/settings_file.h"

namespace glimpt {
namespace {

class CountedBlocks : public WindowBlocks {
 public:
  CountedBlocks(int width, int height) : width_(width), height_(height), ring_(size_t{1} << 19) {}
  void Size(int& width, int& height) override {
    width = width_;
    height = height_;
  }
  int64_t Capacity() const override { return static_cast<int64_t>(ring_.size()); }
  uint32_t* Reserve(int width, int height) override {
    const int64_t n = int64_t{width} * height;
    if (n > Capacity()) return nullptr;
    if (used_ + n > Capacity()) used_ = 0;
    uint32_t* block = ring_.data() + used_;
    used_ += n;
    pixels += n;
    return block;
  }
  void Send(int, int) override { ++sends; }
  void FillBlack(int, int, int, int) override {}
  void Flush() override {}

  int64_t sends = 0, pixels = 0;

 private:
  int width_, height_;
  std::vector<uint32_t> ring_;
  int64_t used_ = 0;
};

class OutputTimingHost : public Host {
 public:
  OutputTimingHost(int64_t frames, int width, int height) : frames_(frames) {
    auto blocks = std::make_unique<CountedBlocks>(width, height);
    blocks_ = blocks.get();
    output_ = MakeBlockOutput(std::move(blocks));
  }
  void Present(const Display& display) override {
    ++boundaries_;
    pending_ = UnionOf(pending_, FrameAreaOf(display, display.changes()));
    if (display.generation() == generation_) return;
    generation_ = display.generation();
    const PixelRect area = pending_;
    pending_ = {};
    const bool first = frame_.pixels.empty();
    const FrameChanges changes = RenderFrameArea(display, frame_, area);
    if (first) {
      output_->Show(frame_, changes, true, nullptr);
      blocks_->sends = blocks_->pixels = 0;
      return;
    }
    if (changes.empty()) return;
    ++frames;
    const auto start = std::chrono::steady_clock::now();
    output_->Show(frame_, changes, false, nullptr);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  int64_t Pace(int64_t virtual_ns) override { return virtual_ns; }
  void TakeInput(int64_t, const Display&, std::vector<KeyPress>&) override {}
  bool QuitRequested() const override { return boundaries_ >= frames_; }
  FileStore& Files() override { return store_; }
  const CountedBlocks& blocks() const { return *blocks_; }

  int64_t frames = 0;
  double seconds = 0;

 private:
  int64_t frames_;
  int64_t boundaries_ = 0;
  uint64_t generation_ = ~0ull;
  PixelRect pending_;
  Frame frame_;
  CountedBlocks* blocks_;
  std::unique_ptr<PictureOutput> output_;
  PosixFileStore files_;
  SaverSettingsStore store_{files_, SettingsLine(1000, 20, 5)};
};

void BM_BlockOutput(benchmark::State& state) {
  const int key = static_cast<int>(state.range(0));
  const int64_t frames = int64_t{20} * Machine::kFramesPerSecond;
  for (auto _ : state) {
    OutputTimingHost host(frames, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    Machine m(host);
    ProgramOptions options;
    options.effect_key = key;
    options.settings_file = "/nonexistent/SAVEDELA.Y";  // the shipped values, as saver mode takes them
    try {
      RunProgram(m, options);
    } catch (const ProgramExit&) {
    }
    const double changed = static_cast<double>(std::max<int64_t>(host.frames, 1));
    state.SetIterationTime(host.seconds);
    state.counters["us_per_frame"] = host.seconds / changed * 1e6;
    state.counters["sends"] = static_cast<double>(host.blocks().sends) / changed;
    state.counters["sent_px"] = static_cast<double>(host.blocks().pixels) / changed;
  }
  state.SetLabel("F" + std::to_string(key));
}
// Each effect at the screens picture_cost.sh measures.
void EffectsAtScreens(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair{1600, 900}, std::pair{3840, 2160}}) {
    for (int key = 1; key <= 10; ++key) b->Args({key, w, h});
  }
}
BENCHMARK(BM_BlockOutput)
    ->Apply(EffectsAtScreens)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace glimpt

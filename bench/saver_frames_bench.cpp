// How many frames saver mode presents against how many differ: each effect
// for 20 virtual seconds on a host that counts the frame boundaries, the
// frames the window would present (the display changed since the last
// one) and the frames whose picture really differs from the one before.
// Counters per virtual second: boundaries (70), presented, changed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/frame.h"
#include "linux/posix_file_store.h"
#include "runner/saver_settings.h"
#include "machine/machine.h"
#include "shell/program.h"
#include "shell/settings_file.h"

namespace glimpt {
namespace {

class CountingHost : public Host {
 public:
  explicit CountingHost(int64_t frames) : frames_(frames) {}
  void Present(const Display& display) override {
    ++boundaries;
    if (display.generation() == generation_) return;
    generation_ = display.generation();
    ++presented;
    RenderFrame(display, frame_);
    if (frame_.pixels != previous_.pixels || frame_.width != previous_.width) ++changed;
    std::swap(frame_, previous_);
  }
  int64_t Pace(int64_t virtual_ns) override { return virtual_ns; }
  void TakeInput(int64_t, const Display&, std::vector<KeyPress>&) override {}
  bool QuitRequested() const override { return boundaries >= frames_; }
  FileStore& Files() override { return store_; }

  int64_t boundaries = 0, presented = 0, changed = 0;

 private:
  int64_t frames_;
  uint64_t generation_ = ~0ull;
  Frame frame_, previous_;
  PosixFileStore files_;
  SaverSettingsStore store_{files_, SettingsLine(1000, 20, 5)};
};

void BM_SaverFrames(benchmark::State& state) {
  constexpr int kSeconds = 20;
  CountingHost* last = nullptr;
  std::vector<CountingHost> hosts;
  hosts.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    CountingHost& host = hosts.emplace_back(int64_t{kSeconds} * Machine::kFramesPerSecond);
    Machine m(host);
    ProgramOptions options;
    options.effect_key = static_cast<int>(state.range(0));
    options.settings_file = "/nonexistent/SAVEDELA.Y";  // the shipped values, as saver mode takes them
    try {
      RunProgram(m, options);
    } catch (const ProgramExit&) {
    }
    last = &host;
  }
  state.SetLabel("F" + std::to_string(state.range(0)));
  state.counters["presented_per_s"] = static_cast<double>(last->presented) / kSeconds;
  state.counters["changed_per_s"] = static_cast<double>(last->changed) / kSeconds;
}
BENCHMARK(BM_SaverFrames)->DenseRange(1, 10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glimpt

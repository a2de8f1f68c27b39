// What each effect changes a frame, against what the hosts render and send
// for it: each effect for 20 virtual seconds on a host that renders the
// display's changed area as the window and the page do. Counters per frame
// that changed: area_px (the pixels the display reported changed, which are
// rendered and compared), rects and rect_px (the changed tiles that
// RenderFrameArea returns), tight_px (the boxes of the changed pixels in
// them), changed_px (the pixels that really differ from
// the frame before); with a picture size (the second and third arguments,
// the 4:3 picture of a 1600 x 900 and of a 3840 x 2160 screen, or the
// sizes in $GLIMPT_SHOWN_SIZES, "1200x900 2880x2160"), shown_changed_px:
// the pixels of the scaled picture that differ. The time
// is that of the whole run, effect included (and the scaling, when scaled).
// bench/picture_cost.sh takes its floors from these counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "display/frame.h"
#include "display/scaler.h"
#include "linux/posix_file_store.h"
#include "machine/machine.h"
#include "runner/saver_settings.h"
#include "shell/program.h"
#include "shell/settings_file.h"

namespace glimpt {
namespace {

class ChangeCountingHost : public Host {
 public:
  ChangeCountingHost(int64_t frames, bool count_pixels, int shown_width, int shown_height)
      : frames_(frames), count_pixels_(count_pixels), shown_width_(shown_width), shown_height_(shown_height) {}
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
    for (const PixelRect& r : changes.tight) tight_px += r.w * static_cast<int64_t>(r.h);
    if (count_pixels_ && previous_.size() == frame_.pixels.size()) {
      for (size_t i = 0; i < previous_.size(); ++i) changed_px += previous_[i] != frame_.pixels[i];
    }
    if (shown_width_ > 0) CountShownChanges(changes);
  }
  int64_t Pace(int64_t virtual_ns) override { return virtual_ns; }
  void TakeInput(int64_t, const Display&, std::vector<KeyPress>&) override {}
  bool QuitRequested() const override { return boundaries_ >= frames_; }
  FileStore& Files() override { return store_; }

  int64_t frames = 0, area_px = 0, rects = 0, rect_px = 0, tight_px = 0, changed_px = 0, shown_changed_px = 0,
          shown_changed_rows = 0;

 private:
  // The scaled picture kept up to date part by part, against the one before
  // it: the pixels that differ are counted and made the same, so that a
  // pixel where parts overlap (at their blended edges) counts once.
  void CountShownChanges(const FrameChanges& changes) {
    const size_t size = static_cast<size_t>(shown_width_) * shown_height_;
    if (shown_.size() != size || frame_.width != scaled_width_ || frame_.height != scaled_height_) {
      scaled_width_ = frame_.width;
      scaled_height_ = frame_.height;
      scaler_.Configure(frame_.width, frame_.height, shown_width_, shown_height_);
      shown_.assign(size, 0);
      scaler_.Scale(frame_.pixels.data(), frame_.width, shown_.data(), shown_width_, {0, 0, frame_.width, frame_.height});
      shown_before_ = shown_;
      return;
    }
    for (const PixelRect& r : changes.rects) scaler_.Scale(frame_.pixels.data(), frame_.width, shown_.data(), shown_width_, r);
    rows_changed_.assign(static_cast<size_t>(shown_height_), 0);
    for (const PixelRect& r : changes.rects) {
      const PixelRect out = scaler_.OutputRect(r);
      for (int y = out.y; y < out.y + out.h; ++y) {
        const size_t row = static_cast<size_t>(y) * shown_width_;
        for (int x = out.x; x < out.x + out.w; ++x) {
          if (shown_[row + x] == shown_before_[row + x]) continue;
          ++shown_changed_px;
          shown_before_[row + x] = shown_[row + x];
          rows_changed_[static_cast<size_t>(y)] = 1;
        }
      }
    }
    for (const uint8_t changed : rows_changed_) shown_changed_rows += changed;
  }

  int64_t frames_;
  bool count_pixels_;
  int64_t boundaries_ = 0;
  uint64_t generation_ = ~0ull;
  PixelRect pending_;
  Frame frame_;
  std::vector<uint32_t> previous_;
  int shown_width_, shown_height_;
  int scaled_width_ = 0, scaled_height_ = 0;
  SharpScaler scaler_;
  std::vector<uint32_t> shown_, shown_before_;
  std::vector<uint8_t> rows_changed_;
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
  const int shown_width = static_cast<int>(state.range(1)), shown_height = static_cast<int>(state.range(2));
  const int64_t frames = int64_t{kSeconds} * Machine::kFramesPerSecond;
  for (auto _ : state) {
    ChangeCountingHost host(frames, false, shown_width, shown_height);
    RunEffect(host, key);
  }
  ChangeCountingHost counted(frames, true, shown_width, shown_height);
  RunEffect(counted, key);
  const double changed_frames = static_cast<double>(std::max<int64_t>(counted.frames, 1));
  state.SetLabel("F" + std::to_string(key));
  state.counters["frames_per_s"] = static_cast<double>(counted.frames) / kSeconds;
  state.counters["area_px"] = static_cast<double>(counted.area_px) / changed_frames;
  state.counters["rects"] = static_cast<double>(counted.rects) / changed_frames;
  state.counters["rect_px"] = static_cast<double>(counted.rect_px) / changed_frames;
  state.counters["tight_px"] = static_cast<double>(counted.tight_px) / changed_frames;
  state.counters["changed_px"] = static_cast<double>(counted.changed_px) / changed_frames;
  if (shown_width > 0) {
    state.counters["shown_changed_px"] = static_cast<double>(counted.shown_changed_px) / changed_frames;
    state.counters["shown_changed_rows"] = static_cast<double>(counted.shown_changed_rows) / changed_frames;
  }
}
// Unscaled, then at each picture size.
void EffectsAtShownSizes(benchmark::internal::Benchmark* b) {
  const char* sizes = std::getenv("GLIMPT_SHOWN_SIZES");
  std::istringstream in(sizes ? sizes : "1200x900 2880x2160");
  std::vector<std::pair<int, int>> shown = {{0, 0}};
  int width = 0, height = 0;
  char by = 0;
  while (in >> width >> by >> height) shown.emplace_back(width, height);
  for (const auto& [w, h] : shown) {
    for (int key = 1; key <= 10; ++key) b->Args({key, w, h});
  }
}
BENCHMARK(BM_FrameChanges)->Apply(EffectsAtShownSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glimpt

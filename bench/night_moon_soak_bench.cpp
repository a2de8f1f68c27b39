// Night Moon for 24 hours of virtual time on the headless host, at the
// shipped Delay of 1000: how long a day of the effect takes to emulate.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "machine/machine.h"
#include "effects/effects.h"
#include "linux/posix_file_store.h"
#include "runner/headless_host.h"
#include "runner/key_script.h"

namespace glimpt {
namespace {

void BM_NightMoonDay(benchmark::State& state) {
  constexpr int64_t kDaySeconds = 24 * 3600;
  for (auto _ : state) {
    PosixFileStore files;
    HeadlessHost host(ParseKeyScript("wait:" + std::to_string(kDaySeconds) + "s"), files);
    Machine m(host);
    int16_t delay = 1000;
    // The end of the script asks the program to end, wherever the effect is.
    try {
      m.RunEffect([&] { NightMoon(m, delay); });
    } catch (const ProgramExit&) {
    }
    if (m.now_ns() < kDaySeconds * 1'000'000'000) state.SkipWithError("ended before a virtual day");
    state.counters["virtual_s"] = static_cast<double>(m.now_ns()) / 1e9;
    benchmark::DoNotOptimize(m.display().shown_page().pixels.data());
  }
}
BENCHMARK(BM_NightMoonDay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace glimpt

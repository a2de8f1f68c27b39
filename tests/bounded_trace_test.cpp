// The trace kept in memory up to a bound (the web page's trace=1): whole
// lines up to the bound, then one stop line that no trace reader takes for
// a call, and storage that never grows past the bound.
#include "runner/bounded_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/posix_file_store.h"
#include "machine/machine.h"
#include "runner/headless_host.h"
#include "runner/key_script.h"
#include "shell/program.h"
#include "test_support.h"

namespace glimpt {
namespace {

std::string Joined(const std::vector<std::string>& lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += lines[i] + "\n";
  return text;
}

TEST(BoundedTrace, KeepsWholeLinesUpToTheBoundThenStopsOnce) {
  const std::vector<std::string> lines = {"SetMode Text80x25", "ClearScreen", "Locate 2 13", "PollKey \"x\""};
  struct Case {
    size_t max_bytes;
    size_t kept;  // lines kept whole
  };
  // 18, 12, 12 and 12 bytes with their line ends.
  const Case cases[] = {{1000, 4}, {54, 4}, {53, 3}, {42, 3}, {41, 2}, {18, 1}, {17, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("bound " + std::to_string(c.max_bytes));
    BoundedTrace trace(c.max_bytes);
    for (const std::string& line : lines) trace.WriteLine(line);
    const std::string kept = Joined(lines, c.kept);
    if (c.kept == lines.size()) {
      EXPECT_FALSE(trace.stopped());
      EXPECT_EQ(trace.text(), kept);
      continue;
    }
    EXPECT_TRUE(trace.stopped());
    // The stop line says how much was kept; lines written after it are dropped.
    trace.WriteLine("ClearScreen");
    EXPECT_EQ(trace.text(), kept + "# trace stopped: " + std::to_string(kept.size()) + " bytes kept, no more\n");
  }
}

TEST(BoundedTrace, StorageStaysWithinTheBound) {
  constexpr size_t kMaxBytes = 100000;
  BoundedTrace trace(kMaxBytes);
  const std::string line(70, 'x');
  for (int i = 0; i < 10000; ++i) trace.WriteLine(line);
  EXPECT_TRUE(trace.stopped());
  EXPECT_LE(trace.text().size(), kMaxBytes + 80);
  // A string rounds its storage up a little, never by doubling past the bound.
  EXPECT_LE(trace.text().capacity(), kMaxBytes + 80 + 64);
}

TEST(BoundedTrace, AProgramRunKeepsAPrefixOfItsTraceAndRunsOn) {
  testing::TempDir dir("glimpt-bounded-trace");
  std::ofstream(dir / "SAVEDELA.Y", std::ios::binary) << "1000,20,5\r\n";
  PosixFileStore files;
  HeadlessHost host(ParseKeyScript("wait:2s quit"), files);
  BoundedTrace bounded(20000);
  testing::TraceRecorder all;
  all.on_line = [&](const std::string& line) { bounded.WriteLine(line); };
  Machine m(host);
  m.set_trace(&all);
  ProgramOptions options;
  options.effect_key = 1;
  options.settings_file = dir / "SAVEDELA.Y";
  EXPECT_EQ(RunToEnd(m, options), 0);

  ASSERT_TRUE(bounded.stopped());
  const std::string& text = bounded.text();
  const size_t stop = text.rfind("# trace stopped");
  ASSERT_NE(stop, std::string::npos);
  size_t kept = 0;
  while (kept < all.lines.size() && Joined(all.lines, kept + 1).size() <= stop) ++kept;
  EXPECT_EQ(text.substr(0, stop), Joined(all.lines, kept));
  EXPECT_GT(kept, 100u);
  // The run went on to its end past the stop.
  EXPECT_GT(all.lines.size(), kept + 100);
  EXPECT_EQ(all.lines.back(), "ClearScreen");
}

}  // namespace
}  // namespace glimpt

// The trace file of a headless run: the program's service calls, in order,
// as the lines tools outside the program read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "linux/posix_file_store.h"
#include "runner/headless_host.h"
#include "runner/key_script.h"
#include "runner/trace_file.h"
#include "shell/program.h"
#include "test_support.h"

namespace glimpt {
namespace {

// Each run gets its own temporary directory with a settings file written into it before the
// program starts. The values 1000,20,5 come back as the first trace line, "LoadSettings 1000 20
// 5", so changing one means changing the other.
class HeadlessRun {
 public:
  HeadlessRun() { std::ofstream(dir_ / "SAVEDELA.Y", std::ios::binary) << "1000,20,5\r\n"; }

  // Runs the program with script and returns the trace's lines.
  std::vector<std::string> Trace(const std::string& script, int effect_key = 0) {
    {
      // The inner block ends before the trace is read back. Locals go in reverse order, so the
      // machine is destroyed before the trace and the host it was given.
      PosixFileStore files;
      HeadlessHost host(ParseKeyScript(script), files);
      TraceFile trace(dir_ / "trace.txt");
      Machine m(host);
      m.set_trace(&trace);
      ProgramOptions options;
      options.effect_key = effect_key;
      options.settings_file = dir_ / "SAVEDELA.Y";
      try {
        RunProgram(m, options);
      } catch (const ProgramExit& e) {
        quit = e.quit_requested;
        // Only a requested quit goes on to QuitProgram, whose own ProgramExit is swallowed here so
        // that Flush below is still reached.
        if (quit) {
          try {
            QuitProgram(m);
          } catch (const ProgramExit&) {
          }
        }
      }
      trace.Flush();
    }
    std::ifstream in(dir_ / "trace.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Stays false when RunProgram returns normally or exits without a quit request.
  bool quit = false;

 private:
  testing::TempDir dir_{"glimpt-trace"};
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(HeadlessTrace, StartUpDrawsTheMenu) {
  HeadlessRun run;
  const std::vector<std::string> lines = run.Trace("wait:10f quit");
  EXPECT_TRUE(run.quit);
  // The doubled backslashes are deliberate: the trace spells a non-ASCII byte as the four
  // characters \xC9. The 54 repeats match the title row, 12 blanks + 30 characters + 12 blanks.
  const std::vector<std::string> expected_start = {
      "LoadSettings 1000 20 5",
      "SetMode Text80x25",
      "ClearScreen",
      "ClearScreen",
      "SetColor 3",
      "Locate 2 13",
      "PrintText \"\\xC9" + Repeat("\\xCD", 54) + "\\xBB\" eol",
      "Locate 3 13",
      "PrintText \"\\xBA            Glimpt 10 Screen Saver Program            \\xBA\\xB1\" eol",
  };
  ASSERT_GE(lines.size(), expected_start.size());
  for (size_t i = 0; i < expected_start.size(); ++i) EXPECT_EQ(lines[i], expected_start[i]) << "line " << i + 1;
  // The script's quit ends the program as Enter at the menu would.
  const std::vector<std::string> expected_end = {"SetMode Text80x25", "SetColor 7 0", "ResetPalette", "ClearScreen"};
  // Without this check, end() - 4 would reach before the start of a short trace.
  ASSERT_GE(lines.size(), expected_end.size());
  const std::vector<std::string> end(lines.end() - 4, lines.end());
  EXPECT_EQ(end, expected_end);
}

TEST(HeadlessTrace, AFunctionKeyRunsItsHandlerAndAKeyEndsTheEffect) {
  HeadlessRun run;
  const std::vector<std::string> lines = run.Trace("F9 wait:1s x wait:10f quit");
  // Gives the first line equal to the text, or -1. Because begin must be at least 0, a missing
  // later line also fails its comparison.
  auto find = [&](const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == line) return static_cast<int>(i);
    }
    return -1;
  };
  const int begin = find("Handler F9 begin");
  const int mode = find("SetMode Vga640x480x16");
  const int key = find("PollKey \"x\"");
  const int end = find("Handler F9 end");
  ASSERT_GE(begin, 0);
  EXPECT_GT(mode, begin);
  EXPECT_GT(key, mode) << "the typed key reaches the effect";
  EXPECT_GT(end, key);
}

TEST(HeadlessTrace, SameScriptSameTrace) {
  HeadlessRun a, b;
  const std::vector<std::string> first = a.Trace("wait:2s quit", 4);
  const std::vector<std::string> second = b.Trace("wait:2s quit", 4);
  // Two empty or broken-off traces would also be equal, so a minimum length is required first.
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace glimpt

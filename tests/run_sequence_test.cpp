// The run sequence every door shares: the demo mode's turns, the program to
// its end, host errors reported and never success, the recordings ended
// and the trace written out after the program, in that order.
#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/host_error.h"
#include "test_host.h"
#include "test_support.h"

namespace glimpt {
namespace {

// Each test changes the options, callbacks or host script held here, then makes the run through
// RunProgramOn. The callbacks append their names to steps_, so one vector comparison checks both
// that they ran and in which order.
class RunSequence : public ::testing::Test {
 protected:
  RunSequence() {
    std::ofstream(dir_ / "SAVEDELA.Y", std::ios::binary) << "1000,20,5\r\n";
    program_.settings_file = dir_ / "SAVEDELA.Y";
    parts_.trace = &trace_;
    parts_.program_ended = [this](const Display&) { steps_.push_back("ended"); };
    parts_.end_recordings = [this] { steps_.push_back("recordings"); };
    parts_.flush_trace = [this] { steps_.push_back("trace"); };
  }

  std::vector<std::string> Begun() const {
    std::vector<std::string> begun;
    for (const std::string& line : trace_.lines) {
      // The prefix "Handler " has 8 characters and " begin" has 6, hence the 14: "Handler F10
      // begin" has 17, so 3 are kept from position 8, giving "F10".
      if (line.starts_with("Handler F") && line.ends_with(" begin")) begun.push_back(line.substr(8, line.size() - 14));
    }
    return begun;
  }

  testing::TempDir dir_{"glimpt-run"};
  testing::TestHost host_;
  testing::TraceRecorder trace_;
  ProgramOptions program_;
  MachineOptions machine_;
  RunParts parts_;
  std::vector<std::string> steps_;
};

TEST_F(RunSequence, RunsToTheEndThenEndsRecordingsThenWritesTheTrace) {
  host_.QuitAt(10);
  const RunOutcome outcome = RunProgramOn(host_, program_, machine_, parts_);
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.report, "");
  EXPECT_EQ(steps_, (std::vector<std::string>{"ended", "recordings", "trace"}));
  ASSERT_FALSE(trace_.lines.empty());
  EXPECT_TRUE(testing::StartsWith(trace_.lines.front(), "LoadSettings"));
}

TEST_F(RunSequence, TheDemoModeTakesItsTurns) {
  program_.cycle_ns = 1'000'000'000;
  // The host runs 70 frames to a virtual second, so frame 175 is 2.5 s in: F1 starts at 0 s, F2 at
  // about 1 s and F3 at about 2 s, and the quit lands in the middle of F3's turn.
  host_.QuitAt(70 * 5 / 2);
  EXPECT_EQ(RunProgramOn(host_, program_, machine_, parts_).code, 0);
  EXPECT_EQ(Begun(), (std::vector<std::string>{"F1", "F2", "F3"}));
}

TEST_F(RunSequence, AFailureOfTheProgramIsExitCodeOne) {
  // No such file is created, so the program fails, yet all three closing steps must still run.
  program_.settings_file = dir_ / "none.Y";
  host_.QuitAt(10);
  const RunOutcome outcome = RunProgramOn(host_, program_, machine_, parts_);
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(steps_, (std::vector<std::string>{"ended", "recordings", "trace"}));
}

TEST_F(RunSequence, HostErrorsAreReportedAndNeverSuccess) {
  host_.QuitAt(10);
  host_.DoAt(3, [] { throw HostError("cannot write shot.png"); });
  parts_.end_recordings = [] { throw HostError("cannot write run.webp"); };
  RunOutcome outcome = RunProgramOn(host_, program_, machine_, parts_);
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.report, "cannot write shot.png") << "the first error is the one reported";

  // A fresh host is needed because host_ still carries the action that throws at frame 3. parts_
  // keeps its throwing end_recordings, whose error comes before the one from flush_trace and so is
  // the one reported.
  testing::TestHost quiet;
  quiet.QuitAt(10);
  parts_.flush_trace = [] { throw HostError("cannot write trace.txt"); };
  outcome = RunProgramOn(quiet, program_, machine_, parts_);
  EXPECT_EQ(outcome.code, 1);
  EXPECT_EQ(outcome.report, "cannot write run.webp");
}

TEST_F(RunSequence, ATraceCutShortByAQuitSignalIsNoError) {
  host_.QuitAt(10);
  // What is thrown here is a ProgramExit with code 0, not a HostError, so the outcome must stay 0.
  parts_.flush_trace = [] { throw ProgramExit{0, true}; };
  EXPECT_EQ(RunProgramOn(host_, program_, machine_, parts_).code, 0);
}

}  // namespace
}  // namespace glimpt

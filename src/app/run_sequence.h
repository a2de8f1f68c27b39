// The run of the program, the same at every door: the demo mode's turns
// around the door's host, the machine, the program run to its end, the
// report of a host error, the recordings ended, the trace written out and
// the exit code.
#pragma once

#include <functional>
#include <string>

#include "display/display.h"
#include "machine/host_link.h"
#include "machine/machine.h"
#include "shell/program.h"

namespace glimpt {

// What a door brings to the run besides its host; every part may be left out.
struct RunParts {
  TraceSink* trace = nullptr;  // the machine's trace
  // Ends the recordings still running and writes them; throws HostError.
  std::function<void()> end_recordings;
  // Writes the trace out (a TraceFile's Flush); throws HostError, or
  // ProgramExit when a quit signal cut it short.
  std::function<void()> flush_trace;
  // The program has ended; display holds its last picture.
  std::function<void(const Display&)> program_ended;
};

struct RunOutcome {
  int code = 1;
  // The first host error's words, as standard error had them after
  // "glimpt10: "; empty when there was none.
  std::string report;
};

// Runs the program on host to its end. A host error ends the run with exit
// code 1 (never success) and is reported on standard error; so is a
// recording or a trace that could not be written.
RunOutcome RunProgramOn(Host& host, const ProgramOptions& program, const MachineOptions& machine,
                        const RunParts& parts = {});

}  // namespace glimpt

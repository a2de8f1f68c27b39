#include "app/run_sequence.h"

#include <cstdio>
#include <memory>

#include "app/program_facts.h"
#include "runner/cycle_host.h"
#include "runner/host_error.h"

namespace glimpt {

namespace {

void Report(RunOutcome& outcome, const char* what) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, what);
  if (outcome.report.empty()) outcome.report = what;
  if (outcome.code == kExitSuccess) outcome.code = kExitFailure;
}

}  // namespace

RunOutcome RunProgramOn(Host& host, const ProgramOptions& program, const MachineOptions& machine,
                        const RunParts& parts) {
  // The demo mode ends each effect in its turn by a key from the host.
  std::unique_ptr<CycleHost> cycle;
  if (program.cycle_ns > 0) cycle = std::make_unique<CycleHost>(host, program.cycle_ns, program.cycle_phase_ns);

  RunOutcome outcome;
  {
    Machine m(cycle ? static_cast<Host&>(*cycle) : host, machine);
    m.set_trace(parts.trace);
    try {
      outcome.code = RunToEnd(m, program);
    } catch (const std::exception& e) {
      // A host error (a dump that cannot be written) or worse: never success.
      outcome.code = kExitFailure;
      Report(outcome, e.what());
    }
    if (parts.program_ended) parts.program_ended(m.display());
  }
  if (parts.end_recordings) {
    try {
      parts.end_recordings();
    } catch (const HostError& e) {
      Report(outcome, e.what());
    }
  }
  if (parts.flush_trace) {
    try {
      parts.flush_trace();
    } catch (const ProgramExit&) {
      // A quit signal ended a write that waited for a reader: the trace is
      // cut short, as the user asked.
    } catch (const HostError& e) {
      Report(outcome, e.what());
    }
  }
  return outcome;
}

}  // namespace glimpt

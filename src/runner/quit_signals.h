// The quit signals (SIGTERM, SIGINT, SIGHUP of a closed terminal, SIGQUIT,
// and SIGPIPE of a reader that went away) end the program the way closing
// the window does: the handlers only note that a signal came, and the hosts
// report it through QuitRequested() at the next frame boundary, so the
// program ends between two of its steps (text mode, exit code 0, no file
// half-written). The program never waits inside a system call without a
// way out: its opens never block, and a write or read that must wait does
// so in poll() and looks at QuitSignalReceived() (see SafeOutput).
#pragma once

namespace glimpt {

// Installs the handlers. Interrupted system calls resume (SA_RESTART). A
// second SIGTERM, SIGINT, SIGHUP or SIGQUIT ends the program at once (the
// signal's default action), so a program that no longer reaches its frame
// boundaries can still be stopped; while an UnfinishedOutput lives, see
// there. SIGPIPE stays caught, since every later write to the gone reader
// raises it again (the write then fails with EPIPE).
void InstallQuitSignals();

// True once a quit signal has arrived after InstallQuitSignals().
bool QuitSignalReceived();

// Work that ending the program at once would lose (a recording, which is
// written whole only at its end). While one lives, a second SIGTERM, SIGINT
// or SIGHUP is only noted (the program says it is still writing), and a
// third, or a SIGQUIT after the first quit signal, ends the program at once:
// a stuck program stays stoppable.
class UnfinishedOutput {
 public:
  UnfinishedOutput();
  ~UnfinishedOutput();
  UnfinishedOutput(const UnfinishedOutput&) = delete;
  UnfinishedOutput& operator=(const UnfinishedOutput&) = delete;
};

}  // namespace glimpt

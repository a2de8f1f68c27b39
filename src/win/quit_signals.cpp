// Ctrl+C, Ctrl+Break and closing the console end the program the way closing
// the window does, as SIGINT and SIGTERM do on Linux: the handler only notes
// that one came, and the hosts report it at the next frame boundary. A
// second one takes the default action, so that a program that no longer
// reaches its frame boundaries can still be stopped; while an
// UnfinishedOutput lives, only a third does.
#include <windows.h>

#include <atomic>

#include "runner/quit_signals.h"

namespace glimpt {

namespace {

std::atomic<bool> quit_signal_received{false};
std::atomic<int> quit_signals{0};
std::atomic<int> unfinished_outputs{0};

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: {
      quit_signal_received = true;
      const int count = ++quit_signals;
      return count < (unfinished_outputs.load() > 0 ? 3 : 2) ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void InstallQuitSignals() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool QuitSignalReceived() { return quit_signal_received.load(); }

UnfinishedOutput::UnfinishedOutput() { ++unfinished_outputs; }

UnfinishedOutput::~UnfinishedOutput() { --unfinished_outputs; }

}  // namespace glimpt

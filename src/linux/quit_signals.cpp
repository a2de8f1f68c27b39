#include "runner/quit_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace glimpt {

namespace {

volatile std::sig_atomic_t quit_signal_received = 0;

void OnQuitSignal(int) { quit_signal_received = 1; }

}  // namespace

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal_number, &action, nullptr);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

bool QuitSignalReceived() { return quit_signal_received != 0; }

}  // namespace glimpt

#include "runner/quit_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace glimpt {

namespace {

volatile std::sig_atomic_t quit_signal_received = 0;
// SIGTERM, SIGINT, SIGHUP and SIGQUIT so far (the handler runs with all of
// them blocked, so it never races with itself).
volatile std::sig_atomic_t quit_signals = 0;
std::atomic<int> unfinished_outputs{0};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

constexpr const char kStillWriting[] =
    "glimpt10: still writing the recording; a third signal ends the program at once, without it\n";

// The signal's default action, as soon as the handler returns (the signal
// is blocked until then).
void EndAtOnce(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

void OnQuitSignal(int signal_number) {
  if (signal_number != SIGPIPE) {
    const int count = quit_signals + 1;
    quit_signals = count;
    if (count >= 2) {
      const bool unfinished = unfinished_outputs.load() > 0;
      if (!unfinished || signal_number == SIGQUIT || count >= 3) {
        EndAtOnce(signal_number);
      } else {
        const ssize_t ignored = ::write(STDERR_FILENO, kStillWriting, sizeof kStillWriting - 1);
        (void)ignored;
      }
    }
  }
  quit_signal_received = 1;
}

}  // namespace

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(signal_number, &action, nullptr);
}

bool QuitSignalReceived() { return quit_signal_received != 0; }

UnfinishedOutput::UnfinishedOutput() { ++unfinished_outputs; }

UnfinishedOutput::~UnfinishedOutput() { --unfinished_outputs; }

}  // namespace glimpt

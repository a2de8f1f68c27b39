// The quit signals' handlers: a signal only sets the flag the hosts read;
// the process goes on, an interrupted read resumes, and a second signal of
// the kind is no longer caught.
#include "runner/quit_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace glimpt {
namespace {

// Runs body in a child process (the handlers and the flag are process-wide)
// and returns how the child ended.
template <typename Body>
int InChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(QuitSignals, ASignalSetsTheFlagAndTheProcessGoesOn) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    const int status = InChild([&] {
      InstallQuitSignals();
      if (QuitSignalReceived()) return 10;
      ::raise(signal_number);
      if (!QuitSignalReceived()) return 11;
      struct sigaction now {};
      ::sigaction(signal_number, nullptr, &now);
      if (now.sa_handler != SIG_DFL) return 12;  // the next one stops the process
      return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal_number << " killed the process";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << signal_number;
  }
}

TEST(QuitSignals, AReadInterruptedByTheSignalGoesOn) {
  // A helper process sends SIGTERM while the read waits, then writes.
  const int status = InChild([] {
    InstallQuitSignals();
    int fds[2];
    if (::pipe(fds) != 0) return 20;
    const pid_t reader = ::getpid();
    if (::fork() == 0) {
      ::usleep(50'000);
      ::kill(reader, SIGTERM);
      ::usleep(50'000);
      const char byte = 'x';
      ::_exit(::write(fds[1], &byte, 1) == 1 ? 0 : 1);
    }
    char byte = 0;
    const ssize_t n = ::read(fds[0], &byte, 1);
    ::wait(nullptr);
    if (n != 1 || byte != 'x') return 21;  // the read failed with EINTR instead
    return QuitSignalReceived() ? 0 : 22;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace glimpt

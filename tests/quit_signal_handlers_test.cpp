// The quit signals' handlers: a signal only sets the flag the hosts read;
// the process goes on, an interrupted read resumes, and a second signal
// ends the process at once (a third, while work worth finishing is open).
#include "runner/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// Each case: the signals in turn, with or without an UnfinishedOutput, and
// the signal that ends the process at once (0: it goes on).
TEST(QuitSignals, TheFirstSignalIsNotedAndALaterOneEndsTheProcess) {
  struct Case {
    bool unfinished;
    std::vector<int> signals;
    int ends_with;
  };
  const Case cases[] = {
      {false, {SIGTERM}, 0},
      {false, {SIGINT}, 0},
      {false, {SIGQUIT}, 0},
      {false, {SIGTERM, SIGINT}, SIGINT},
      {false, {SIGHUP, SIGHUP}, SIGHUP},
      {false, {SIGPIPE, SIGPIPE, SIGTERM}, 0},  // a gone reader is no request to stop at once
      // Work worth finishing: the second is only noted; the third, or a SIGQUIT, ends it.
      {true, {SIGINT, SIGINT}, 0},
      {true, {SIGTERM, SIGHUP}, 0},
      {true, {SIGINT, SIGINT, SIGTERM}, SIGTERM},
      {true, {SIGINT, SIGQUIT}, SIGQUIT},
      {true, {SIGQUIT}, 0},
  };
  for (const Case& c : cases) {
    const int status = InChild([&] {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);  // the note of a second signal
      InstallQuitSignals();
      std::optional<UnfinishedOutput> unfinished;
      if (c.unfinished) unfinished.emplace();
      if (QuitSignalReceived()) return 10;
      for (const int signal_number : c.signals) ::raise(signal_number);
      return QuitSignalReceived() ? 0 : 11;
    });
    std::string name = c.unfinished ? "unfinished:" : "";
    for (const int signal_number : c.signals) name += " " + std::to_string(signal_number);
    if (c.ends_with == 0) {
      ASSERT_TRUE(WIFEXITED(status)) << name << ": ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 0) << name;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << name << ": went on";
      EXPECT_EQ(WTERMSIG(status), c.ends_with) << name;
    }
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

#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "runner/host_error.h"

namespace glimpt {

namespace {

// Alternate screen (saving the cursor), the cursor hidden, no automatic
// margins, xterm's Alt as ESC (its old value saved), attributes reset, a
// clear screen.
constexpr char kTakeOver[] = "\x1b[?1049h\x1b[?1036s\x1b[?1036h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// The reverse. It starts with a string terminator, which ends a picture
// that was cut off part way, and is nothing otherwise.
constexpr char kGiveBack[] = "\x1b\\\x1b[0m\x1b[?7h\x1b[?1036r\x1b[?1049l\x1b[?25h";
// How long the bytes of giving back may wait for a terminal that reads slowly.
constexpr int kGiveBackWaitMs = 1000;

// What the signal handlers need to give the terminal back, set while the
// terminal is taken over.
struct Restorer {
  volatile std::sig_atomic_t taken = 0;
  int input_fd = 0;
  int output_fd = -1;
  termios saved{};
  bool saved_valid = false;
  // The output description's flags to put back where it is standard output's own.
  int output_flags_to_restore = -1;
  // Standard error while it is kept aside: the terminal's, and the file
  // that holds what came meanwhile.
  int real_stderr = -1;
  int kept_stderr = -1;
};
Restorer restorer;

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspend_asked = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t quit_signals_seen = 0;

struct sigaction previous_actions[NSIG];

// Writes all of bytes, waiting in poll() for a terminal that is slow, up to
// wait_ms in all. Async-signal-safe.
void WriteAll(int fd, const char* bytes, size_t size, int wait_ms) {
  size_t done = 0;
  int waited = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && waited < wait_ms) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 50);
      waited += 50;
      continue;
    }
    return;  // gone, or too slow: given up
  }
}

// Gives the terminal back and shows what standard error got meanwhile.
// Async-signal-safe, and done once however often it is called.
void GiveBackTerminal() {
  if (!restorer.taken) return;
  restorer.taken = 0;
  WriteAll(restorer.output_fd, kGiveBack, sizeof kGiveBack - 1, kGiveBackWaitMs);
  // TCSAFLUSH drops what was typed and not read, and any reply of the
  // terminal still on its way.
  if (restorer.saved_valid) ::tcsetattr(restorer.input_fd, TCSAFLUSH, &restorer.saved);
  if (restorer.output_flags_to_restore >= 0) ::fcntl(restorer.output_fd, F_SETFL, restorer.output_flags_to_restore);
}

// Standard error back to the terminal, with what it got meanwhile.
// Async-signal-safe.
void ReplayStandardError() {
  if (restorer.real_stderr < 0) return;
  ::dup2(restorer.real_stderr, STDERR_FILENO);
  char buffer[4096];
  if (::lseek(restorer.kept_stderr, 0, SEEK_SET) == 0) {
    for (;;) {
      const ssize_t n = ::read(restorer.kept_stderr, buffer, sizeof buffer);
      if (n <= 0) break;
      WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n), kGiveBackWaitMs);
    }
  }
  ::close(restorer.kept_stderr);
  ::close(restorer.real_stderr);
  restorer.kept_stderr = restorer.real_stderr = -1;
}

void OnResize(int) { resized = 1; }
void OnSuspend(int) { suspend_asked = 1; }
void OnContinue(int) { continued = 1; }

// The first quit signal goes to the program's own handler, which ends it
// at its next frame boundary; a second one, or one the program has no
// handler for, ends it here, with the terminal given back.
void OnQuitSignal(int signal_number) {
  const struct sigaction& previous = previous_actions[signal_number];
  const bool has_handler = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL &&
                           previous.sa_handler != SIG_IGN;
  if (!quit_signals_seen && has_handler) {
    quit_signals_seen = 1;
    previous.sa_handler(signal_number);
    return;
  }
  GiveBackTerminal();
  ReplayStandardError();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// A crash: the terminal is given back, then the signal takes the course it
// had before (a sanitiser's report, a core dump), as soon as this returns.
void OnCrashSignal(int signal_number) {
  GiveBackTerminal();
  ReplayStandardError();
  ::sigaction(signal_number, &previous_actions[signal_number], nullptr);
  ::raise(signal_number);
}

constexpr std::initializer_list<int> kQuitSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::initializer_list<int> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void InstallHandler(int signal_number, void (*handler)(int), int flags, bool keep_previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, keep_previous ? &previous_actions[signal_number] : nullptr);
}

void InstallSignalHandlers() {
  InstallHandler(SIGWINCH, OnResize, SA_RESTART, false);
  InstallHandler(SIGTSTP, OnSuspend, SA_RESTART, false);
  InstallHandler(SIGCONT, OnContinue, SA_RESTART, false);
  for (const int s : kQuitSignals) InstallHandler(s, OnQuitSignal, SA_RESTART, true);
  for (const int s : kCrashSignals) InstallHandler(s, OnCrashSignal, SA_RESETHAND, true);
}

void RemoveSignalHandlers() {
  for (const int s : {SIGWINCH, SIGTSTP, SIGCONT}) ::signal(s, SIG_DFL);
  // After a first quit signal a second one takes the default action, as
  // the program's own handlers have it.
  for (const int s : kQuitSignals) {
    if (quit_signals_seen) {
      ::signal(s, SIG_DFL);
    } else {
      ::sigaction(s, &previous_actions[s], nullptr);
    }
  }
  for (const int s : kCrashSignals) ::sigaction(s, &previous_actions[s], nullptr);
}

// Standard error kept aside in a file of memory while it is the terminal.
void KeepStandardErrorAside() {
  if (!::isatty(STDERR_FILENO)) return;
  const int kept = ::memfd_create("glimpt10-stderr", MFD_CLOEXEC);
  if (kept < 0) return;
  const int real = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (real < 0) {
    ::close(kept);
    return;
  }
  std::fflush(stderr);
  ::dup2(kept, STDERR_FILENO);
  restorer.kept_stderr = kept;
  restorer.real_stderr = real;
}

// The terminal's own file description for writing, which may be made
// non-blocking without touching standard output's (shared with the shell).
int OpenOutput() {
  if (const char* name = ::ttyname(STDOUT_FILENO)) {
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) {
    restorer.output_flags_to_restore = flags;
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  return fd;
}

}  // namespace

void TerminalSession::RequireTerminal() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw NotATerminal("--terminal: standard input and standard output must be a terminal");
  }
}

TerminalSession::TerminalSession() {
  RequireTerminal();
  if (::tcgetattr(input_fd_, &restorer.saved) != 0) {
    throw HostError(std::string("cannot read the terminal's modes (") + std::strerror(errno) + ")");
  }
  restorer.saved_valid = true;
  restorer.input_fd = input_fd_;
  output_fd_ = OpenOutput();
  if (output_fd_ < 0) throw HostError(std::string("cannot open the terminal (") + std::strerror(errno) + ")");
  restorer.output_fd = output_fd_;
  resized = 0;
  suspend_asked = 0;
  continued = 0;
  quit_signals_seen = 0;
  InstallSignalHandlers();
  KeepStandardErrorAside();
  TakeOver(true);
}

TerminalSession::~TerminalSession() {
  GiveBack();
  RemoveSignalHandlers();
  std::fflush(stderr);
  ReplayStandardError();
  if (output_fd_ >= 0) ::close(output_fd_);
}

void TerminalSession::TakeOver(bool enter_screen) {
  termios raw = restorer.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(input_fd_, TCSANOW, &raw);
  restorer.taken = 1;
  if (enter_screen) {
    WriteAll(output_fd_, kTakeOver, sizeof kTakeOver - 1, kGiveBackWaitMs);
  } else {
    // Still on the alternate screen: only the modes a shell may have
    // changed, after the end of whatever picture was cut off.
    constexpr char kModes[] = "\x1b\\\x1b[?1036h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
    WriteAll(output_fd_, kModes, sizeof kModes - 1, kGiveBackWaitMs);
  }
}

void TerminalSession::GiveBack() {
  // A picture cut off part way is ended by the string terminator that
  // giving back starts with; the rest of it is not sent.
  output_.clear();
  output_sent_ = 0;
  GiveBackTerminal();
}

TerminalSize TerminalSession::Size() const {
  TerminalSize size;
  winsize ws{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &ws) == 0) {
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
    if (ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      size.cell_width = ws.ws_xpixel / ws.ws_col;
      size.cell_height = ws.ws_ypixel / ws.ws_row;
    }
  }
  return size;
}

void TerminalSession::Send(std::string_view bytes) { output_.append(bytes); }

bool TerminalSession::Drain() {
  while (output_sent_ < output_.size()) {
    const ssize_t n = ::write(output_fd_, output_.data() + output_sent_, output_.size() - output_sent_);
    if (n > 0) {
      output_sent_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return false;
    // The terminal has gone: nothing more can be shown.
    gone_ = true;
    break;
  }
  output_.clear();
  output_sent_ = 0;
  return true;
}

void TerminalSession::ReadAvailable() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
    if (n > 0) {
      input_.append(buffer, static_cast<size_t>(n));
      last_input_ = Clock::now();
      if (static_cast<size_t>(n) < sizeof buffer) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // With VMIN and VTIME 0 an empty read means no input, not an end; a
    // terminal that hung up says so by poll() (POLLHUP) or by an error.
    if (n < 0 && errno != EAGAIN) gone_ = true;
    return;
  }
}

bool TerminalSession::TakeInput(std::string& bytes) {
  pollfd p{input_fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0) {
    if (p.revents & POLLIN) ReadAvailable();
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) gone_ = true;
  }
  bytes += input_;
  input_.clear();
  return !gone_;
}

void TerminalSession::WaitUntil(Clock::time_point deadline) {
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline || gone_) return;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
    const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {output_fd_, POLLOUT, 0}};
    const int n = ::ppoll(fds, Behind() ? 2 : 1, &timeout, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) ReadAvailable();
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) gone_ = true;
    if (Behind() && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) Drain();
  }
}

std::string TerminalSession::Ask(std::string_view question, std::string_view start, char last,
                                 std::chrono::milliseconds timeout) {
  WriteAll(output_fd_, question.data(), question.size(), kGiveBackWaitMs);
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const size_t begin = input_.find(start);
    if (begin != std::string::npos) {
      const size_t end = input_.find(last, begin + start.size());
      if (end != std::string::npos) {
        std::string answer = input_.substr(begin, end + 1 - begin);
        input_.erase(begin, end + 1 - begin);
        return answer;
      }
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline || gone_) return {};
    const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
    pollfd p{input_fd_, POLLIN, 0};
    const int n = ::poll(&p, 1, ms);
    if (n < 0 && errno != EINTR) return {};
    if (n > 0 && (p.revents & POLLIN)) ReadAvailable();
    if (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) gone_ = true;
  }
}

bool TerminalSession::TakeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TerminalSession::TakeContinued() {
  if (!continued) return false;
  continued = 0;
  // Stopped and continued from outside (SIGSTOP): a shell may have set
  // the tty modes of its own meanwhile. All is drawn anew, so what was
  // still to be sent is not.
  output_.clear();
  output_sent_ = 0;
  TakeOver(false);
  return true;
}

bool TerminalSession::SuspendIfAsked() {
  if (!suspend_asked) return false;
  suspend_asked = 0;
  GiveBack();
  // Stopped as SIGTSTP stops a program that has no handler for it, so the
  // shell reports the job as suspended; this returns once it is continued.
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  InstallHandler(SIGTSTP, OnSuspend, SA_RESTART, false);
  TakeOver(true);
  continued = 0;
  return true;
}

}  // namespace glimpt

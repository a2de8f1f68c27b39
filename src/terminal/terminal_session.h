// The terminal the program runs in, taken over for the run and given back
// as it was on every way out.
//
// Taken over: the tty in raw mode (no echo, keys byte by byte; Ctrl+C,
// Ctrl+Z and Ctrl+\ still signal), the alternate screen, the cursor
// hidden, automatic margins off, xterm's Alt sent as ESC. Given back: the
// alternate screen left, the cursor shown, attributes reset, the tty modes
// as they were, and nothing of ours left in the input. That happens on a
// normal end (the destructor), on a second quit signal (the first ends the
// program at its next frame boundary, see quit_signals.h), on a crash
// signal (from the handler, with async-signal-safe calls only, before the
// signal takes its course), and for the time of a suspension (SIGTSTP).
//
// Output goes through a file description of its own that never blocks: a
// terminal that reads slowly makes the caller drop frames, never wait.
// While the session lasts, standard error (when it is this terminal) is
// kept aside and shown once the terminal is given back, so that messages
// do not land in the picture.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glimpt {

// Standard input or output is not a terminal.
class NotATerminal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  // The size of a cell in pixels, 0 where the terminal does not say.
  int cell_width = 0;
  int cell_height = 0;
};

class TerminalSession {
 public:
  using Clock = std::chrono::steady_clock;

  // Throws NotATerminal unless standard input and output are terminals.
  static void RequireTerminal();
  // Takes the terminal over; throws HostError when it cannot.
  TerminalSession();
  // Gives the terminal back and shows what standard error got meanwhile.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  TerminalSize Size() const;

  // Queues bytes for the terminal.
  void Send(std::string_view bytes);
  // Writes what the terminal takes now; true when nothing is left waiting.
  bool Drain();
  // True while bytes wait for the terminal.
  bool Behind() const { return !output_.empty(); }

  // Appends the bytes typed so far; false once the terminal has gone
  // (hung up, closed).
  bool TakeInput(std::string& bytes);
  // The time the last input byte came.
  Clock::time_point last_input() const { return last_input_; }
  // Waits until deadline, reading input and writing queued output as the
  // terminal allows meanwhile.
  void WaitUntil(Clock::time_point deadline);
  // Asks the terminal a question and waits up to timeout for the answer,
  // from `start` to the next `last`, which is returned and not kept as
  // input (keys typed meanwhile are). Empty when none came.
  std::string Ask(std::string_view question, std::string_view start, char last, std::chrono::milliseconds timeout);

  // True once after the terminal changed its size.
  bool TakeResized();
  // True once after the program was continued (SIGCONT) or came back from
  // a suspension: the terminal must be drawn anew.
  bool TakeContinued();
  // Suspends the program if SIGTSTP asked for it: the terminal is given
  // back, the program stops, and once continued the terminal is taken
  // over again. True when that happened.
  bool SuspendIfAsked();

 private:
  void TakeOver(bool enter_screen);
  void GiveBack();
  void ReadAvailable();

  int input_fd_ = 0;
  int output_fd_ = -1;
  std::string output_;
  size_t output_sent_ = 0;  // bytes of output_ already written
  std::string input_;
  bool gone_ = false;
  Clock::time_point last_input_{};
};

}  // namespace glimpt

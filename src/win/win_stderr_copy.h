// What the program writes to standard error, kept while passed on: Windows
// starts a screen saver with no console, so without a copy its failure
// report and error messages would reach nobody.
#pragma once

#include <cstddef>
#include <string>
#include <thread>

namespace glimpt {

class StderrCopy {
 public:
  // The last this many bytes are kept; what came before them is dropped.
  static constexpr size_t kKeptBytes = 4096;

  // Puts a pipe of its own in standard error's place, whose other end a
  // thread reads: everything goes on to where standard error went before
  // (a file or a pipe that the starter gave, or nowhere) and into the copy.
  // When the system gives no pipe, standard error stays as it was.
  StderrCopy();
  ~StderrCopy();
  StderrCopy(const StderrCopy&) = delete;
  StderrCopy& operator=(const StderrCopy&) = delete;

  // Gives standard error back and returns what was written to it meanwhile.
  std::string Finish();

 private:
  int stream_fd_ = -1;  // standard error's descriptor, while the pipe is in its place
  int original_ = -1;   // the descriptor as it was (-1: it had none)
  bool active_ = false;
  std::thread reader_;
  std::string kept_;
};

}  // namespace glimpt

// Runs the whole program against a test host, in a temporary directory of
// its own with a settings file.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "display/cp437.h"
#include "display/failure.h"
#include "machine/machine.h"
#include "shell/program.h"
#include "test_host.h"

namespace glimpt::testing {

class ShellRun {
 public:
  explicit ShellRun(const std::string& settings_text = "1,20,5\r\n", bool write_file = true) {
    if (write_file) WriteSettings(settings_text);
    m.set_trace(&trace);
  }

  // Queues presses one per `gap` frames from the next free frame on.
  void Keys(std::initializer_list<KeyPress> presses, int gap = 2) {
    for (const KeyPress& p : presses) {
      host.PressAt(next_frame_, p);
      next_frame_ += gap;
    }
  }
  void Type(const std::string& text) {
    for (char c : text) Keys({KeyPress{Key::Character, c}});
  }
  // Leaves `frames` frames without keys.
  void Wait(int frames) { next_frame_ += frames; }
  int64_t next_frame() const { return next_frame_; }

  void Run(ProgramOptions options = {}) { RunOn(m, options); }
  // Runs the program on another machine (over a wrapping host, say) with
  // this run's settings file, keeping how it ended.
  void RunOn(Machine& machine, ProgramOptions options) {
    options.settings_file = settings_file();
    try {
      RunProgram(machine, options);
    } catch (const ProgramExit& e) {
      exit_code = e.code;
      quit = e.quit_requested;
    } catch (const Failure& f) {
      failure = f.what();
    }
  }

  std::filesystem::path settings_file() const { return dir_ / "SAVEDELA.Y"; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  void WriteSettings(const std::string& text) {
    std::ofstream(settings_file(), std::ios::binary) << text;
  }
  std::string ReadSettings() const {
    std::ifstream in(settings_file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A text row (1-based) as UTF-8.
  std::string Row(int row) const {
    std::string cp437;
    for (int col = 0; col < m.display().text_columns(); ++col) {
      cp437 += static_cast<char>(m.display().Cell(row - 1, col).code);
    }
    return Utf8FromCp437(cp437);
  }
  // count cells of a row from a column (both 1-based) as UTF-8.
  std::string Text(int row, int column, int count) const {
    std::string cp437;
    for (int col = column - 1; col < column - 1 + count && col < m.display().text_columns(); ++col) {
      cp437 += static_cast<char>(m.display().Cell(row - 1, col).code);
    }
    return Utf8FromCp437(cp437);
  }
  // The trace lines between "Handler F<key> begin" and its end (the first run).
  std::vector<std::string> HandlerLines(int key) const {
    std::vector<std::string> out;
    bool inside = false;
    for (const auto& line : trace.lines) {
      if (line == "Handler F" + std::to_string(key) + " begin") inside = true;
      else if (line == "Handler F" + std::to_string(key) + " end") break;
      else if (inside) out.push_back(line);
    }
    return out;
  }

  TestHost host;
  TraceRecorder trace;
  Machine m{host};
  int exit_code = -1;
  bool quit = false;
  std::string failure;

 private:
  TempDir dir_{"glimpt-shell"};
  int64_t next_frame_ = 2;
};

inline KeyPress Char(char c) { return KeyPress{Key::Character, c}; }
inline KeyPress Fn(int n) { return KeyPress{FunctionKey(n)}; }

}  // namespace glimpt::testing

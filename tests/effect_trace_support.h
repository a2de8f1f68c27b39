// Helpers for effect tests: a machine on a test host with its trace, and
// parsing of trace lines into numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "test_host.h"

namespace glimpt::testing {

// A machine with its host and trace, started at a chosen time of day.
struct EffectRig {
  explicit EffectRig(int64_t clock_hundredths, double speed = 1.0)
      : machine(host, MachineOptions{clock_hundredths, speed}) {
    machine.set_trace(&trace);
  }
  // A key already waiting when the effect starts: its first PollKey ends it.
  void PressKeyNow() { machine.keyboard().Press(KeyPress{Key::Character, 'x'}); }

  TestHost host;
  TraceRecorder trace;
  Machine machine;
};

inline int64_t ClockAt(int hours, int minutes, int seconds, int hundredths = 0) {
  return ((hours * 60LL + minutes) * 60 + seconds) * 100 + hundredths;
}

// The lines of one operation ("DrawCircle", ...), in order.
inline std::vector<std::string> LinesOf(const std::vector<std::string>& lines, std::string_view op) {
  std::vector<std::string> out;
  const std::string prefix = std::string(op) + " ";
  for (const std::string& line : lines) {
    if (StartsWith(line, prefix) || line == op) out.push_back(line);
  }
  return out;
}

inline int CountOf(const std::vector<std::string>& lines, std::string_view op) {
  return static_cast<int>(LinesOf(lines, op).size());
}

// The whole-number fields of a line after its operation name
// ("DrawLine 1 2 3 4 5" gives {1, 2, 3, 4, 5}).
inline std::vector<int64_t> NumbersOf(const std::string& line) {
  std::istringstream in(line);
  std::string op;
  in >> op;
  std::vector<int64_t> out;
  int64_t v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

}  // namespace glimpt::testing

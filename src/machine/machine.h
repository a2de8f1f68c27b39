// The virtual PC: the display, the keyboard, the clock and the generator,
// behind the services that the shell and the effects call. Every service
// first services function-key events, then does its work, then charges its
// cost to virtual time; at each of the 70 frame boundaries per virtual
// second the host presents the picture and hands over its key presses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/costs.h"
#include "display/display.h"
#include "display/failure.h"
#include "machine/host_link.h"
#include "machine/keyboard.h"
#include "machine/random.h"

namespace glimpt {

// Thrown by ExitProgram and when the host asks the program to end; main
// turns it into the process's exit code.
struct ProgramExit {
  int code = 0;
  bool quit_requested = false;  // the window was closed or the key script ended
};

// Thrown inside an effect when a function-key handler that started in it has
// returned: the effect ends at once and its own handler finishes its frame.
struct EffectInterrupted {};

struct MachineOptions {
  int64_t clock_start_hundredths = 12 * 3600 * 100;  // the time of day at start
  double speed = 1.0;                                // emulated speed factor
};

class Machine {
 public:
  static constexpr int kFramesPerSecond = 70;
  // Handlers nest at most this deep; a press beyond waits for a level to return.
  static constexpr int kMaxHandlerDepth = 8;
  // ReadNumber takes at most this many characters in a line; more are not echoed.
  static constexpr size_t kMaxLineLength = 255;

  // explicit, and no copies: a machine is the one virtual PC of a run, and a
  // Host& must never turn into a temporary machine where a Machine& is meant.
  explicit Machine(Host& host, MachineOptions options = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- Display services ---
  void SetMode(DisplayMode mode);
  void SetTextSize(int columns, int rows);
  void SetPages(DisplayMode mode, int drawing_page, int shown_page);
  void ClearScreen();
  void SetColor(int foreground);
  void SetColor(int foreground, int background);
  void ResetPalette();
  void SetPaletteAll(std::span<const int32_t> values);
  void PlotPoint(Point p, int attr = -1);
  void DrawLine(Point a, Point b, int attr = -1);
  // A full ellipse; aspect omitted: the mode's aspect number.
  void DrawCircle(Point centre, double radius, int attr = -1, std::optional<double> aspect = std::nullopt);
  // An arc from start to end (radians; a negative angle adds a radius line).
  void DrawCircle(Point centre, double radius, int attr, double start, double end,
                  std::optional<double> aspect = std::nullopt);
  void FloodFill(Point p, int fill, int border = -1);
  void DrawTurtle(std::string_view commands);
  void Locate(int row, int column);
  // Limits scrolling to rows top to bottom (until a clear or a mode change).
  void SetTextWindow(int top, int bottom);
  // Writes code page 437 text at the cursor, with or without end of line.
  void PrintText(std::string_view cp437, bool end_of_line = false);

  // --- Keyboard, clock, generator, process ---
  // The next key ("" when none): one character, or character 0 and a scan code.
  std::string PollKey();
  // PollKey for a loop that does nothing else while no key comes: when none
  // came and nothing can change before the next frame boundary (keys arrive
  // only there), the empty polls the loop would make until then are charged
  // too, each as PollKey charges it, the host is told that only a key can
  // change anything now (Host::IdleUntilKey), and the boundary is passed.
  std::string PollKeyOrIdle();
  // Prompt, "? ", a typed line with echo; repeats until a 16-bit number is given.
  int16_t ReadNumber(std::string_view prompt);
  void EnableKeyEvent(int function_key);
  void BindKeyHandler(int function_key, std::function<void()> handler);
  // Runs the handler of one pending function-key event, if any may start.
  void ServiceKeyEvents();
  // Runs a key's handler now, as if its event had just been serviced.
  void RunKeyHandler(int function_key);
  float SecondsSinceMidnight();
  std::string TimeOfDay();
  void Randomize(double seed);
  float Random();
  // A pause of n counts: n iterations of an empty loop, none when n < 1.
  void Pause(int n);
  [[noreturn]] void ExitProgram(int code);
  // Shows a failure on the emulated screen and on standard error: a new
  // line, the message with its location suffix, a new line; where a person
  // watches, "Hit any key to return to system" and a wait for one key.
  void ShowFailureReport(const Failure& failure);

  // --- Nesting ---
  // Runs an effect; a handler that starts and returns inside it ends it.
  void RunEffect(const std::function<void()>& effect);
  // Runs a screen that draws itself again after a handler ran on top of it.
  void RunScreen(const std::function<void()>& screen);
  // True once after a handler has returned on top of the running screen.
  bool TakeRedrawRequest();
  // The number of handlers running.
  int handler_depth() const { return handler_depth_; }

  // --- For the shell, the hosts and the tests ---
  // Writes a trace line for an operation that is not a display service
  // (LoadSettings, SaveSettings).
  void Trace(const std::string& line);
  void set_trace(TraceSink* trace) { trace_ = trace; }
  // Stops event servicing and host input: the program is on its way out.
  void BeginShutdown() { shutting_down_ = true; }
  const Display& display() const { return display_; }
  Display& mutable_display() { return display_; }
  Keyboard& keyboard() { return keyboard_; }
  RandomGenerator& generator() { return generator_; }
  Host& host() { return host_; }
  int64_t now_ns() const { return now_ns_; }
  int64_t frame_index() const { return frame_index_; }
  // Hundredths of a second since midnight on the emulated clock.
  int64_t ClockHundredths() const;
  // The costs of the calibrated machine (before the speed factor).
  const CostTable& costs() const { return costs_; }

 private:
  // Adds a cost of the calibrated machine, divided by the speed factor.
  void Charge(int64_t cost_ns);
  void FrameBoundary();
  void StartHandler(int function_key);
  void PopContext(size_t level);
  int64_t LineCost(int64_t pixels) const;
  bool Tracing() const { return trace_ != nullptr; }
  std::string TracePoint(PixelPoint p) const;
  std::string ReadLine();
  // The VGA cursor's blink: on for 8 frames, off for 8, by the frame count.
  static bool CursorBlinkOn(int64_t frame_index) { return frame_index % 16 < 8; }
  // Charges cost_ns again and again, as that many separate charges would, up
  // to the one that reaches the next frame boundary, and passes it.
  void ChargeRepeatedToBoundary(int64_t cost_ns);

  enum class ContextKind { Effect, Screen };
  struct Context {
    ContextKind kind;
    bool redraw = false;
  };

  Host& host_;
  Display display_;
  Keyboard keyboard_;
  RandomGenerator generator_;
  CostTable costs_;
  MachineOptions options_;
  TraceSink* trace_ = nullptr;
  int64_t now_ns_ = 0;
  int64_t frame_index_ = 0;
  // True while a typed line is read: the text cursor blinks.
  bool reading_line_ = false;
  int64_t next_boundary_ns_ = 0;
  double time_per_cost_ = 1.0;   // 1 / speed
  double time_carry_ns_ = 0.0;   // the fraction of a nanosecond not yet charged
  int handler_depth_ = 0;
  int64_t handlers_started_ = 0;
  bool shutting_down_ = false;
  std::vector<Context> contexts_;
  std::vector<KeyPress> input_;
};

// The time of frame boundary k in virtual nanoseconds.
// (Split so that no product overflows, however long the program runs.)
inline int64_t FrameBoundaryNs(int64_t k) {
  constexpr int64_t kSecond = 1'000'000'000;
  constexpr int64_t kFps = Machine::kFramesPerSecond;
  return k / kFps * kSecond + k % kFps * kSecond / kFps;
}
// The number of the last frame boundary at or before virtual_ns.
inline int64_t FrameIndexAt(int64_t virtual_ns) {
  constexpr int64_t kSecond = 1'000'000'000;
  int64_t k = virtual_ns / kSecond * Machine::kFramesPerSecond +
              virtual_ns % kSecond * Machine::kFramesPerSecond / kSecond;
  while (FrameBoundaryNs(k + 1) <= virtual_ns) ++k;
  while (k > 0 && FrameBoundaryNs(k) > virtual_ns) --k;
  return k;
}

}  // namespace glimpt

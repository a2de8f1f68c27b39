/*
 * Runs the virtual PC's services against a virtual clock. A display service lets a waiting
 * function-key handler run, writes its trace line, acts on the display and then charges its cost.
 * Charging moves the clock on, and each frame boundary reached on the way shows the picture, paces
 * the host and takes new keys in. Those keys feed the stream that polls and line input read, or
 * mark events for the next servicing. A stack of contexts decides what a finished handler does to
 * the code it interrupted: an effect is ended by an exception, a screen is asked to redraw.
 */
#include "machine/machine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "display/failure.h"
#include "display/verify.h"
#include "machine/number_reply.h"
#include "machine/time_of_day.h"
#include "machine/trace_format.h"

namespace glimpt {

namespace {

// Restores a value when a scope is left, also by an exception.
template <typename F>
struct OnExit {
  F f;
  ~OnExit() { f(); }
};
// Deduces F from the lambda in the braces, since a closure's type has no name to write there.
template <typename F>
OnExit(F) -> OnExit<F>;

// Each value brings its own leading space, so the result can be appended as it is and is empty
// when nothing was given. The angles appear only as a pair.
std::string TraceArc(std::optional<double> start, std::optional<double> end, std::optional<double> aspect) {
  std::string out;
  if (start && end) out += " " + TraceReal(*start) + " " + TraceReal(*end);
  if (aspect) out += " " + TraceReal(*aspect);
  return out;
}

}  // namespace

// A speed of 2 halves what each cost takes in virtual time; zero or a negative speed counts as 1.
// The first boundary due is number 1, so nothing is presented at time 0.
Machine::Machine(Host& host, MachineOptions options)
    : host_(host), options_(options), time_per_cost_(options.speed > 0 ? 1.0 / options.speed : 1.0) {
  next_boundary_ns_ = FrameBoundaryNs(1);
}

// --- Time ---

void Machine::Charge(int64_t cost_ns) {
  VERIFY(cost_ns >= 0);  // virtual time never runs back
  if (time_per_cost_ == 1.0) {
    now_ns_ += cost_ns;
  } else {
    // Scaling each total, not each unit cost, keeps time smooth across speeds.
    const double exact = static_cast<double>(cost_ns) * time_per_cost_ + time_carry_ns_;
    const double whole = std::floor(exact);
    // The fraction is kept for the next charge, so no time is lost to rounding. At speed 8 a cost
    // of 500 is 62.5 ns: the first charge adds 62 and carries 0.5, the second adds 63 and carries
    // 0.
    time_carry_ns_ = exact - whole;
    now_ns_ += static_cast<int64_t>(whole);
  }
  while (now_ns_ >= next_boundary_ns_) FrameBoundary();
}

void Machine::FrameBoundary() {
  // Boundaries come one by one, in order: this one is due and the last one
  // has been passed.
  VERIFY(now_ns_ >= next_boundary_ns_);
  VERIFY(next_boundary_ns_ == FrameBoundaryNs(frame_index_ + 1));
  ++frame_index_;
  if (reading_line_) display_.SetTextCursorVisible(CursorBlinkOn(frame_index_));
  host_.Present(display_);
  // Only after Present, which may still need to know what changed since the last boundary.
  display_.ForgetChanges();
  const int64_t resumed = host_.Pace(now_ns_);
  VERIFY(resumed >= now_ns_);  // the host contract: Pace never goes back
  if (resumed > now_ns_) {
    // The host fell far behind: go on from real time instead of racing.
    now_ns_ = resumed;
    // The boundaries jumped over are never presented. The index is taken afresh from the time, so
    // that the next boundary lies ahead again and the check at the top of this method holds.
    frame_index_ = FrameIndexAt(now_ns_);
  }
  next_boundary_ns_ = FrameBoundaryNs(frame_index_ + 1);
  VERIFY(FrameBoundaryNs(frame_index_) <= now_ns_);
  // The host appends to the list, so last boundary's presses would be delivered twice if they
  // stayed.
  input_.clear();
  host_.TakeInput(now_ns_, display_, input_);
  for (const KeyPress& press : input_) keyboard_.Press(press);
  // Keys are handed over first, then a quit unwinds the program from inside whatever charge got
  // here. During shutdown it does not throw, so code that still charges time then, such as the
  // failure report, can finish.
  if (host_.QuitRequested() && !shutting_down_) throw ProgramExit{0, true};
}

int64_t Machine::ClockHundredths() const {
  // One hundredth of a second is 10'000'000 ns, so 1.5 s of virtual time adds 150. The remainder
  // makes the clock start again at midnight.
  return (options_.clock_start_hundredths + now_ns_ / 10'000'000) % kHundredthsPerDay;
}

int64_t Machine::LineCost(int64_t pixels) const {
  // A line of 100 pixels costs 30'000 + 100 * 300 = 60'000 ns with 256 attributes and 90'000 ns
  // with any other number.
  const int64_t per_pixel = display_.info().attribute_count == 256 ? costs_.line_pixel_256 : costs_.line_pixel_16;
  return costs_.line + pixels * per_pixel;
}

// --- Tracing ---

void Machine::Trace(const std::string& line) {
  if (trace_) trace_->WriteLine(line);
}

std::string Machine::TracePoint(PixelPoint p) const { return std::to_string(p.x) + " " + std::to_string(p.y); }

// --- Display services ---

void Machine::SetMode(DisplayMode mode) {
  ServiceKeyEvents();
  if (Tracing()) Trace("SetMode " + std::string(ModeName(mode)));
  // Must be asked before the display switches. Setting the mode already in force is charged as a
  // mere colour change, while a real change pays for clearing the new mode's whole picture.
  const bool changes = mode != display_.mode();
  display_.SetMode(mode);
  if (!changes) return Charge(costs_.set_color);
  const ModeInfo& mi = display_.info();
  Charge(IsGraphics(mode) ? costs_.clear_pixel * mi.width * mi.height : costs_.clear_text);
}

void Machine::SetTextSize(int columns, int rows) {
  ServiceKeyEvents();
  if (Tracing()) Trace("SetTextSize " + std::to_string(columns) + " " + std::to_string(rows));
  display_.SetTextSize(columns, rows);
  Charge(costs_.clear_text);
}

void Machine::SetPages(DisplayMode mode, int drawing_page, int shown_page) {
  ServiceKeyEvents();
  if (Tracing()) {
    Trace("SetPages " + std::string(ModeName(mode)) + " " + std::to_string(drawing_page) + " " +
          std::to_string(shown_page));
  }
  const bool changes = mode != display_.mode();
  display_.SetPages(mode, drawing_page, shown_page);
  // Read after the switch, so a change of mode is charged by the size of the new picture; choosing
  // pages within the same mode costs only the page selection.
  const ModeInfo& mi = display_.info();
  Charge(costs_.page_select + (changes ? costs_.clear_pixel * mi.width * mi.height : 0));
}

void Machine::ClearScreen() {
  ServiceKeyEvents();
  if (Tracing()) Trace("ClearScreen");
  display_.ClearScreen();
  const ModeInfo& mi = display_.info();
  Charge(IsGraphics(display_.mode()) ? costs_.clear_pixel * mi.width * mi.height : costs_.clear_text);
}

void Machine::SetColor(int foreground) {
  ServiceKeyEvents();
  if (Tracing()) Trace("SetColor " + std::to_string(foreground));
  display_.SetColor(foreground, std::nullopt);
  Charge(costs_.set_color);
}

void Machine::SetColor(int foreground, int background) {
  ServiceKeyEvents();
  if (Tracing()) Trace("SetColor " + std::to_string(foreground) + " " + std::to_string(background));
  display_.SetColor(foreground, background);
  Charge(costs_.set_color);
}

void Machine::ResetPalette() {
  ServiceKeyEvents();
  if (Tracing()) Trace("ResetPalette");
  display_.ResetPalette();
  Charge(costs_.palette_entry * display_.info().attribute_count);
}

void Machine::SetPaletteAll(std::span<const int32_t> values) {
  ServiceKeyEvents();
  const size_t count = static_cast<size_t>(display_.info().attribute_count);
  if (Tracing()) {
    std::string line = "SetPaletteAll";
    // Bounded by both the mode's attributes and the values given, so a short span is not read past
    // its end. The display still gets the whole span, and the charge goes by the attribute count
    // alone.
    for (size_t i = 0; i < count && i < values.size(); ++i) line += " " + std::to_string(values[i]);
    Trace(line);
  }
  display_.SetPaletteAll(values);
  Charge(costs_.palette_entry * static_cast<int64_t>(count));
}

void Machine::PlotPoint(Point p, int attr) {
  ServiceKeyEvents();
  // Resolved before tracing, so the trace shows the pixel actually meant and not the point as the
  // caller gave it.
  const PixelPoint at = display_.Resolve(p);
  if (Tracing()) Trace("PlotPoint " + TracePoint(at) + " " + std::to_string(attr));
  display_.PlotPoint(at, attr);
  Charge(costs_.plot_point);
}

void Machine::DrawLine(Point a, Point b, int attr) {
  ServiceKeyEvents();
  const PixelPoint from = display_.Resolve(a);
  // The second point is resolved with the first one's pixel at hand, so the start has to be
  // resolved before it.
  const PixelPoint to = display_.Resolve(b, from);
  if (Tracing()) Trace("DrawLine " + TracePoint(from) + " " + TracePoint(to) + " " + std::to_string(attr));
  Charge(LineCost(display_.DrawLine(from, to, attr)));
}

void Machine::DrawCircle(Point centre, double radius, int attr, std::optional<double> aspect) {
  ServiceKeyEvents();
  const PixelPoint at = display_.Resolve(centre);
  if (Tracing()) {
    Trace("DrawCircle " + TracePoint(at) + " " + TraceReal(radius) + " " + std::to_string(attr) +
          TraceArc(std::nullopt, std::nullopt, aspect));
  }
  const int64_t pixels = display_.DrawCircle(at, radius, attr, std::nullopt, std::nullopt, aspect);
  Charge(costs_.circle + pixels * costs_.circle_pixel);
}

void Machine::DrawCircle(Point centre, double radius, int attr, double start, double end,
                         std::optional<double> aspect) {
  ServiceKeyEvents();
  const PixelPoint at = display_.Resolve(centre);
  if (Tracing()) {
    Trace("DrawCircle " + TracePoint(at) + " " + TraceReal(radius) + " " + std::to_string(attr) +
          TraceArc(start, end, aspect));
  }
  const int64_t pixels = display_.DrawCircle(at, radius, attr, start, end, aspect);
  Charge(costs_.circle + pixels * costs_.circle_pixel);
}

void Machine::FloodFill(Point p, int fill, int border) {
  ServiceKeyEvents();
  const PixelPoint at = display_.Resolve(p);
  if (Tracing()) Trace("FloodFill " + TracePoint(at) + " " + std::to_string(fill) + " " + std::to_string(border));
  // The cost depends on how many pixels the display reports, so the drawing comes before the
  // charge; a boundary passed in that charge therefore shows the finished fill.
  const int64_t pixels = display_.FloodFill(at, fill, border);
  Charge(costs_.fill + pixels * costs_.fill_pixel);
}

void Machine::DrawTurtle(std::string_view commands) {
  ServiceKeyEvents();
  if (Tracing()) Trace("DrawTurtle " + TraceQuoted(commands));
  const int64_t pixels = display_.DrawTurtle(commands);
  Charge(costs_.turtle + pixels * costs_.turtle_pixel);
}

void Machine::Locate(int row, int column) {
  ServiceKeyEvents();
  if (Tracing()) Trace("Locate " + std::to_string(row) + " " + std::to_string(column));
  display_.Locate(row, column);
  Charge(costs_.locate);
}

void Machine::SetTextWindow(int top, int bottom) {
  ServiceKeyEvents();
  if (Tracing()) Trace("SetTextWindow " + std::to_string(top) + " " + std::to_string(bottom));
  display_.SetTextWindow(top, bottom);
  Charge(costs_.locate);
}

void Machine::PrintText(std::string_view cp437, bool end_of_line) {
  ServiceKeyEvents();
  if (Tracing()) Trace("PrintText " + TraceQuoted(cp437) + (end_of_line ? " eol" : ""));
  display_.PrintText(cp437, end_of_line);
  // The line end counts as one more character: two characters with a line end cost 3 * 60'000 =
  // 180'000 ns.
  Charge(costs_.character * static_cast<int64_t>(cp437.size() + (end_of_line ? 1 : 0)));
}

// --- Keyboard ---

std::string Machine::PollKey() {
  ServiceKeyEvents();
  std::string key = keyboard_.Take();
  // Empty polls leave no trace line, or a loop waiting for a key would fill the trace.
  if (!key.empty() && Tracing()) Trace("PollKey " + TraceQuoted(key));
  Charge(costs_.poll_key);
  return key;
}

std::string Machine::PollKeyOrIdle() {
  // Both counts are taken before the poll, because the poll itself may run a handler or pass a
  // boundary in its charge. Either could have changed something the caller must look at before it
  // idles.
  const int64_t frame = frame_index_;
  const int64_t started = handlers_started_;
  std::string key = PollKey();
  // No boundary passed and no handler ran: the keyboard and the events are as
  // the poll's servicing left them until the next boundary, so each further
  // poll of the loop would only be charged.
  if (key.empty() && frame_index_ == frame && handlers_started_ == started) {
    // Only a key can change anything now.
    host_.IdleUntilKey();
    ChargeRepeatedToBoundary(costs_.poll_key);
  }
  return key;
}

void Machine::ChargeRepeatedToBoundary(int64_t cost_ns) {
  VERIFY(cost_ns > 0);
  VERIFY(now_ns_ < next_boundary_ns_);  // every charge passes the boundaries it reaches
  if (time_per_cost_ == 1.0) {
    // Rounds the gap up to whole charges. With 50'000 ns to go and a cost of 20'000 this adds
    // 60'000, just where three separate polls would have ended.
    now_ns_ += (next_boundary_ns_ - now_ns_ + cost_ns - 1) / cost_ns * cost_ns;
  } else {
    // Each charge as Charge makes it, so the carry comes out the same.
    do {
      const double exact = static_cast<double>(cost_ns) * time_per_cost_ + time_carry_ns_;
      const double whole = std::floor(exact);
      time_carry_ns_ = exact - whole;
      now_ns_ += static_cast<int64_t>(whole);
    } while (now_ns_ < next_boundary_ns_);
  }
  while (now_ns_ >= next_boundary_ns_) FrameBoundary();
}

std::string Machine::ReadLine() {
  // Typing a line is one step: events wait until the line is accepted.
  // The cursor shows only while the line is read, however the read ends.
  struct CursorShown {
    Machine& m;
    explicit CursorShown(Machine& machine) : m(machine) {
      m.reading_line_ = true;
      m.display_.SetTextCursorVisible(CursorBlinkOn(m.frame_index_));
    }
    ~CursorShown() {
      // Also reached when a quit thrown at a frame boundary cuts the read short.
      m.reading_line_ = false;
      m.display_.SetTextCursorVisible(false);
    }
  } cursor_shown(*this);
  std::string line;
  for (;;) {
    const std::string key = keyboard_.Take();
    if (key.empty()) {
      // Keys come at frame boundaries: the polls up to the next one find none.
      ChargeRepeatedToBoundary(costs_.poll_key);
      continue;
    }
    if (key == "\r") {
      display_.PrintText("", true);
      Charge(costs_.character);
      return line;
    }
    if (key == "\b") {
      if (!line.empty()) {
        // Backspace on an empty line erases nothing, so the prompt before it stays, but the key is
        // still charged.
        line.pop_back();
        display_.Backspace();
      }
    } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20 && line.size() < kMaxLineLength) {
      // Keys without a character code arrive as two characters and are ignored, as are control
      // codes and anything beyond the length limit. The unsigned cast keeps characters from 0x80
      // up, which a signed char would make negative.
      line += key;
      display_.PrintText(key, false);
    }
    VERIFY(line.size() <= kMaxLineLength);
    Charge(costs_.character);
  }
}

int16_t Machine::ReadNumber(std::string_view prompt) {
  ServiceKeyEvents();
  int16_t value = 0;
  for (;;) {
    display_.PrintText(std::string(prompt) + "? ", false);
    Charge(costs_.character * static_cast<int64_t>(prompt.size() + 2));
    const NumberReply reply = ParseNumberReply(ReadLine(), value);
    if (reply == NumberReply::Accepted) break;
    if (reply == NumberReply::Overflow) display_.PrintText("Overflow", true);
    display_.PrintText("Redo from start", true);
    // The 15 characters of the message and its line end. The loop then prints the prompt again.
    Charge(costs_.character * 16);
  }
  if (Tracing()) Trace("ReadNumber " + TraceQuoted(prompt) + " " + std::to_string(value));
  return value;
}

void Machine::EnableKeyEvent(int function_key) {
  ServiceKeyEvents();
  // Checked before the event is looked up, whose own check lets 12 through. F12 therefore can
  // never be armed here.
  if (function_key < 1 || function_key > 11) throw Failure(kIllegalFunctionCall);
  if (function_key == 11 && !host_.HasF11Key()) throw Failure(kIllegalFunctionCall);
  keyboard_.event(function_key).enabled = true;
}

void Machine::BindKeyHandler(int function_key, std::function<void()> handler) {
  ServiceKeyEvents();
  if (function_key < 1 || function_key > 11) throw Failure(kIllegalFunctionCall);
  // Binding does not arm the key: servicing starts a handler only when the event is enabled as
  // well.
  keyboard_.event(function_key).handler = std::move(handler);
}

void Machine::ServiceKeyEvents() {
  if (!keyboard_.MaybePending() || shutting_down_ || handler_depth_ >= kMaxHandlerDepth) return;
  bool any_pending = false;
  for (int key = 1; key <= 11; ++key) {
    const KeyEvent& event = keyboard_.event(key);
    if (!event.pending) continue;
    any_pending = true;
    if (event.enabled && !event.held && event.handler) {
      StartHandler(key);
      // At most one handler starts per call, lowest key number first. With F3 and F5 pending, F3's
      // handler starts, and F5's may start nested inside it at its first service call, or else at
      // a later one.
      return;
    }
  }
  // An event that is pending but held or without a handler keeps the flag up, so that later calls
  // look again.
  if (!any_pending) keyboard_.ClearMaybePending();
}

// Runs a handler without a key press and even when its event is not enabled. It must not be called
// for a key whose handler is still running, and it ends an effect or asks for a redraw just as a
// pressed key does.
void Machine::RunKeyHandler(int function_key) {
  if (function_key < 1 || function_key > 11 || !keyboard_.event(function_key).handler) {
    throw Failure(kIllegalFunctionCall);
  }
  StartHandler(function_key);
}

void Machine::StartHandler(int function_key) {
  KeyEvent& event = keyboard_.event(function_key);
  // Nesting is bounded, and a handler never nests into itself.
  VERIFY(handler_depth_ < kMaxHandlerDepth);
  VERIFY(!event.held);
  // Cleared before the handler runs, so a press of the same key meanwhile is remembered and served
  // after this run ends.
  event.pending = false;
  event.held = true;
  ++handler_depth_;
  ++handlers_started_;
  {
    // This scope closes before the contexts are looked at, so the event is free again before an
    // effect is interrupted, and also when the handler itself throws.
    OnExit release{[&] {
      event.held = false;
      --handler_depth_;
    }};
    if (Tracing()) Trace("Handler F" + std::to_string(function_key) + " begin");
    event.handler();
    if (Tracing()) Trace("Handler F" + std::to_string(function_key) + " end");
  }
  if (contexts_.empty()) return;
  // Contexts the handler opened are popped by now, so the top one is what it interrupted. An
  // effect cannot go on over a changed picture and is unwound to its RunEffect; a screen stays and
  // finds its redraw flag set.
  if (contexts_.back().kind == ContextKind::Effect) throw EffectInterrupted{};
  contexts_.back().redraw = true;
}

void Machine::RunEffect(const std::function<void()>& effect) {
  contexts_.push_back({ContextKind::Effect});
  const size_t level = contexts_.size();
  OnExit pop{[&] { PopContext(level); }};
  try {
    effect();
  } catch (const EffectInterrupted&) {
    // The handler that interrupted the effect has already put the menu back.
  }
}

void Machine::RunScreen(const std::function<void()>& screen) {
  contexts_.push_back({ContextKind::Screen});
  const size_t level = contexts_.size();
  OnExit pop{[&] { PopContext(level); }};
  screen();
}

void Machine::PopContext(size_t level) {
  // Effects and screens end innermost first, also when unwound.
  VERIFY(contexts_.size() == level);
  contexts_.pop_back();
}

bool Machine::TakeRedrawRequest() {
  if (contexts_.empty() || !contexts_.back().redraw) return false;
  // A request is handed out once, and several handlers run since the last call add up to one
  // redraw.
  contexts_.back().redraw = false;
  return true;
}

// --- Clock, generator, pauses, process ---

float Machine::SecondsSinceMidnight() {
  ServiceKeyEvents();
  // The time is read before the charge, so the caller gets the moment of the call. It comes from
  // virtual time and the configured start, not from the host's clock.
  const float seconds = SecondsOfHundredths(ClockHundredths());
  Charge(costs_.clock_read);
  return seconds;
}

std::string Machine::TimeOfDay() {
  ServiceKeyEvents();
  std::string text = TimeTextOfHundredths(ClockHundredths());
  Charge(costs_.clock_read);
  return text;
}

void Machine::Randomize(double seed) {
  ServiceKeyEvents();
  if (Tracing()) Trace("Randomize " + TraceReal(seed));
  generator_.Randomize(seed);
  Charge(costs_.randomize);
}

float Machine::Random() {
  ServiceKeyEvents();
  const float value = generator_.Next();
  Charge(costs_.random);
  return value;
}

void Machine::Pause(int n) {
  ServiceKeyEvents();
  if (Tracing()) Trace("Pause " + std::to_string(n));
  // Zero or a negative count skips the loop and costs nothing beyond the servicing above.
  int64_t remaining = n;
  const double iteration_ns = static_cast<double>(costs_.pause_iteration) * time_per_cost_;
  while (remaining > 0) {
    // Keys arrive only at frame boundaries, so the iterations up to the next
    // boundary are alike: service once and take them in one step.
    ServiceKeyEvents();
    const double to_boundary = static_cast<double>(next_boundary_ns_ - now_ns_) - time_carry_ns_;
    // Rounds up so that the step reaches the boundary: with 5'000 ns to go and 2'000 per iteration
    // it takes 3, ending 1'000 past it. At least one is taken, so the loop always moves on.
    int64_t iterations = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(to_boundary / iteration_ns)));
    if (iterations > remaining) iterations = remaining;
    remaining -= iterations;
    // Passing the boundary inside this charge delivers new keys, which the servicing at the top of
    // the next round then acts on.
    Charge(iterations * costs_.pause_iteration);
  }
}

// Leaves by an exception, so that open contexts and running handlers are released on the way out.
// The false tells this exit from one the host asked for at a frame boundary.
void Machine::ExitProgram(int code) { throw ProgramExit{code, false}; }

}  // namespace glimpt

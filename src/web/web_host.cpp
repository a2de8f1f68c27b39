#include "web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "runner/dom_keys.h"

namespace glimpt {

namespace {

constexpr double kFrameMs = 1000.0 / 70;
// Behind real time by more than this (a busy machine, a hidden tab that the
// browser wakes once a second), virtual time jumps instead of racing.
constexpr double kMaxLagMs = 100;
// After half a second of a still picture (and no key), the page wakes less
// often, and after three seconds less still: a picture that then changes by
// itself may show up to that late. A key wakes the page at once.
constexpr int kIdleFrames = 35;
constexpr double kIdleLagMs = 80;
constexpr int kStillFrames = 210;
constexpr double kStillLagMs = 250;
// Each call that puts a part of the canvas costs as much as putting some
// 6,000 more of its pixels (Chromium's software canvas: 1 to 3 us a call,
// 0.3 ns a pixel): parts nearer than that go as one (see JoinWhereCheaper).
constexpr int64_t kCanvasCallPixels = 6000;

// Sizes the canvas to the picture's size on the page in device pixels;
// returns 1 when the canvas lost its picture and needs all of it.
EM_JS(int, glimpt_js_prepare_canvas, (), { return Module.glimpt.prepare() ? 1 : 0; });
EM_JS(int, glimpt_js_canvas_width, (), { return Module.canvas.width; });
EM_JS(int, glimpt_js_canvas_height, (), { return Module.canvas.height; });

// pixels: the whole canvas, RGBA; rects: x, y, width, height of each part to put.
EM_JS(void, glimpt_js_present, (const uint32_t* pixels, int width, int height, const int32_t* rects, int count), {
  Module.glimpt.present(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height,
                        HEAP32.subarray(rects >> 2, (rects >> 2) + count * 4));
});

// True when the canvas was resized since the last picture and shows none.
EM_JS(int, glimpt_js_canvas_needs_picture, (), { return Module.glimpt.needsPicture() ? 1 : 0; });

// Lets the browser run for ms milliseconds (0: one turn of its event loop,
// without the clamp of nested timers); a key press ends the wait early.
EM_ASYNC_JS(void, glimpt_js_wait, (double ms), { await Module.glimpt.wait(ms); });

// Lets the browser run until glimpt_js_wake: a key, or the canvas resized or shown again.
EM_ASYNC_JS(void, glimpt_js_sleep, (), { await Module.glimpt.sleep(); });

// Ends a wait of glimpt_js_wait now.
EM_JS(void, glimpt_js_wake, (), { Module.glimpt.wake(); });

EM_JS(int, glimpt_js_page_hidden, (), { return document.hidden ? 1 : 0; });

// The canvas's pixels as it shows them, RGBA, into pixels (width x height).
EM_JS(void, glimpt_js_read_canvas, (uint32_t* pixels, int width, int height), {
  var data = Module.canvas.getContext('2d').getImageData(0, 0, width, height).data;
  HEAPU8.set(data, pixels);
});

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void* user_data) {
  DomKeyEvent event;
  event.key = e->key;
  event.shift = e->shiftKey;
  event.ctrl = e->ctrlKey;
  event.alt = e->altKey;
  event.meta = e->metaKey;
  const std::optional<KeyPress> press = KeyPressOfDomKey(event);
  if (!press) return EM_FALSE;  // the browser's, as it was
  static_cast<WebHost*>(user_data)->Press(*press);
  glimpt_js_wake();
  return EM_TRUE;  // preventDefault: F1, F3, F5, F7, F11, F12 are the program's, not the browser's
}

}  // namespace

WebHost::WebHost(const WebHostOptions& options, std::vector<ScriptStep> script)
    : paced_(options.paced),
      has_script_(!script.empty()),
      player_(std::move(script)),
      check_canvas_(options.check_canvas) {
  // The picture is rendered and scaled in the canvas's byte order, opaque.
  frame_.order = PixelOrder::Rgba;
  scaler_.SetOpaque(true);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKeyDown);
  last_yield_ms_ = emscripten_get_now();
}

WebHost::~WebHost() { emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr); }

void WebHost::Present(const Display& display) {
  // The display reports each boundary's changes once; a picture not drawn
  // now keeps them for later.
  pending_area_ = UnionOf(pending_area_, FrameAreaOf(display, display.changes()));
  // Frames of a still picture are counted: see Pace.
  if (unchanged_frames_ < kStillFrames) ++unchanged_frames_;
  if (display.generation() == shown_generation_ && drawn_once_ && !glimpt_js_canvas_needs_picture()) return;
  // Nobody sees a hidden page; it is drawn at the first frame it is shown again.
  const double now = emscripten_get_now();
  if (glimpt_js_page_hidden() || (!paced_ && now - last_present_ms_ < kFrameMs)) {
    unchanged_frames_ = 0;  // shown at a later frame
    return;
  }
  last_present_ms_ = now;
  // A picture drawn again but the same, pixel for pixel, stays still.
  if (Draw(display)) unchanged_frames_ = 0;
}

void WebHost::PresentNow(const Display& display) {
  pending_area_ = UnionOf(pending_area_, FrameAreaOf(display, display.changes()));
  Draw(display);
}

bool WebHost::Draw(const Display& display) {
  shown_generation_ = display.generation();
  const FrameChanges changes = RenderFrameArea(display, frame_, pending_area_);
  pending_area_ = {};
  bool whole = glimpt_js_prepare_canvas() != 0 || !drawn_once_;
  drawn_once_ = true;
  const int width = glimpt_js_canvas_width();
  const int height = glimpt_js_canvas_height();
  if (width != canvas_width_ || height != canvas_height_ || frame_.width != scaled_from_width_ ||
      frame_.height != scaled_from_height_) {
    canvas_width_ = width;
    canvas_height_ = height;
    scaled_from_width_ = frame_.width;
    scaled_from_height_ = frame_.height;
    scaler_.Configure(frame_.width, frame_.height, width, height);
    rgba_.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    whole = true;
  }
  const bool sent = SendChanges(changes, whole);
  if (check_canvas_) CheckCanvas(display);
  return sent;
}

void WebHost::CheckCanvas(const Display& display) {
  Frame picture;
  RenderFrame(display, picture);
  std::vector<uint32_t> expected(static_cast<size_t>(canvas_width_) * canvas_height_);
  ScaleSharp(picture.pixels.data(), picture.width, picture.height, picture.width, expected.data(), canvas_width_,
             canvas_height_, canvas_width_);
  std::vector<uint32_t> shown(expected.size());
  glimpt_js_read_canvas(shown.data(), canvas_width_, canvas_height_);
  ++checked_;
  for (size_t i = 0; i < shown.size(); ++i) {
    const uint32_t v = expected[i];
    const uint32_t rgba = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    if (shown[i] == rgba) continue;
    if (differing_++ == 0) {
      char text[160];
      std::snprintf(text, sizeof text, "picture %lld, canvas pixel %d,%d: 0x%08x, not 0x%08x",
                    static_cast<long long>(checked_), static_cast<int>(i % canvas_width_),
                    static_cast<int>(i / canvas_width_), shown[i], rgba);
      first_difference_ = text;
    }
    break;
  }
}

std::string WebHost::CanvasCheckReport() const {
  return "checked " + std::to_string(checked_) + " differing " + std::to_string(differing_) +
         (first_difference_.empty() ? "" : " first " + first_difference_);
}

bool WebHost::SendChanges(const FrameChanges& changes, bool whole) {
  const std::vector<PixelRect> all{{0, 0, frame_.width, frame_.height}};
  to_put_.clear();
  // Scaled part by part, each only where its pixels changed: scaling the
  // pixels between parts would cost more than the calls it saves.
  const std::vector<PixelRect>& parts = whole ? all : changes.parts();
  for (const PixelRect& r : parts) {
    // Scaled as the window scales: sharp, every picture pixel the same size
    // to within one canvas pixel, only the pixels an edge crosses blended.
    const PixelRect out = scaler_.Scale(frame_.pixels.data(), frame_.width, rgba_.data(), canvas_width_,
                                        ClipTo(r, frame_.width, frame_.height));
    if (!out.empty()) to_put_.push_back(out);
  }
  if (to_put_.empty()) return false;
  // The canvas's pixels around the parts are as shown already: boxes around
  // near parts put the same picture in fewer calls.
  JoinWhereCheaper(to_put_, kCanvasCallPixels);
  canvas_rects_.clear();
  for (const PixelRect& out : to_put_) canvas_rects_.insert(canvas_rects_.end(), {out.x, out.y, out.w, out.h});
  glimpt_js_present(rgba_.data(), canvas_width_, canvas_height_, canvas_rects_.data(),
                    static_cast<int>(canvas_rects_.size() / 4));
  return true;
}

void WebHost::Yield(double ms) {
  glimpt_js_wait(ms);
  last_yield_ms_ = emscripten_get_now();
}

void WebHost::SleepUntilWoken() {
  glimpt_js_sleep();
  last_yield_ms_ = emscripten_get_now();
}

int64_t WebHost::Pace(int64_t virtual_ns) {
  // A key script's keys come with virtual time, and keys already here are taken first.
  if (std::exchange(idle_until_key_, false) && !has_script_ && pending_.empty()) {
    SleepUntilWoken();
    // Nothing could change while asleep: virtual time goes on from now.
    const double now = emscripten_get_now();
    if (!paced_ || !pacing_started_) return virtual_ns;
    const double due = real_origin_ms_ + static_cast<double>(virtual_ns - virtual_origin_ns_) / 1e6;
    return now > due ? virtual_ns + std::llround((now - due) * 1e6) : virtual_ns;
  }
  const double now = emscripten_get_now();
  if (!paced_) {
    // Unpaced, the browser still gets its turn once a frame of real time.
    if (now - last_yield_ms_ >= kFrameMs) Yield(0);
    return virtual_ns;
  }
  if (!pacing_started_) {
    pacing_started_ = true;
    real_origin_ms_ = now;
    virtual_origin_ns_ = virtual_ns;
    Yield(0);
    return virtual_ns;
  }
  const double due = real_origin_ms_ + static_cast<double>(virtual_ns - virtual_origin_ns_) / 1e6;
  const double lag = unchanged_frames_ >= kStillFrames ? kStillLagMs : unchanged_frames_ >= kIdleFrames ? kIdleLagMs : 0;
  if (now < due) {
    // A still picture needs no wake-up every frame: sleep past a few frames
    // and run them at once.
    Yield(due - now + lag);
    return virtual_ns;
  }
  const double behind = now - due;
  if (behind > lag + kMaxLagMs) {
    Yield(0);
    return virtual_ns + std::llround((emscripten_get_now() - due) * 1e6);
  }
  // Late: the browser gets its turn all the same, or the page would freeze;
  // a still picture catches up without.
  if (lag == 0) Yield(0);
  return virtual_ns;
}

void WebHost::TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) {
  if (!pending_.empty()) unchanged_frames_ = 0;
  presses.insert(presses.end(), pending_.begin(), pending_.end());
  pending_.clear();
  player_.AtFrameBoundary(virtual_ns, display, presses);
}

bool WebHost::QuitRequested() const { return player_.quit() || (has_script_ && player_.finished()); }

}  // namespace glimpt

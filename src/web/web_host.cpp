#include "web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "web/dom_keys.h"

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
// The picture goes to the canvas in strips of rows; only strips that changed
// are drawn, each no wider than its changed columns.
constexpr int kStripRows = 16;

// Sizes the canvas for a picture of width x height at the largest whole
// multiples that fit the page; returns scale_x | scale_y << 8, with 1 << 16
// set when the canvas lost its picture and needs all of it.
EM_JS(int, glimpt_js_prepare_canvas, (int width, int height), { return Module.glimpt.prepare(width, height); });

// rects: canvas x, y, width, height and the index of its first pixel in pixels, for each.
EM_JS(void, glimpt_js_present, (const uint32_t* pixels, int pixel_count, const int32_t* rects, int count), {
  Module.glimpt.present(HEAPU8.subarray(pixels, pixels + pixel_count * 4),
                        HEAP32.subarray(rects >> 2, (rects >> 2) + count * 5));
});

// True when the canvas was resized since the last picture and shows none.
EM_JS(int, glimpt_js_canvas_needs_picture, (), { return Module.glimpt.needsPicture() ? 1 : 0; });

// Lets the browser run for ms milliseconds (0: one turn of its event loop,
// without the clamp of nested timers); a key press ends the wait early.
EM_ASYNC_JS(void, glimpt_js_wait, (double ms), { await Module.glimpt.wait(ms); });

// Ends a wait of glimpt_js_wait now.
EM_JS(void, glimpt_js_wake, (), { Module.glimpt.wake(); });

EM_JS(int, glimpt_js_page_hidden, (), { return document.hidden ? 1 : 0; });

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

uint32_t RgbaOf(uint32_t xrgb) {
  return 0xFF000000u | ((xrgb & 0xFFu) << 16) | (xrgb & 0xFF00u) | ((xrgb >> 16) & 0xFFu);
}

}  // namespace

WebHost::WebHost(const WebHostOptions& options, std::vector<ScriptStep> script)
    : paced_(options.paced), has_script_(!script.empty()), player_(std::move(script)) {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKeyDown);
  last_yield_ms_ = emscripten_get_now();
}

WebHost::~WebHost() { emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr); }

void WebHost::Present(const Display& display) {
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
  Draw(display);
}

bool WebHost::Draw(const Display& display) {
  shown_generation_ = display.generation();
  drawn_once_ = true;
  RenderFrame(display, frame_);
  const int prepared = glimpt_js_prepare_canvas(frame_.width, frame_.height);
  const bool whole = (prepared & (1 << 16)) != 0;
  if (whole || frame_.width != shown_width_ || frame_.height != shown_height_) {
    // A value no XRGB pixel has: the whole picture is sent.
    shown_.assign(static_cast<size_t>(frame_.width) * frame_.height, 0xFF000000u);
    shown_width_ = frame_.width;
    shown_height_ = frame_.height;
  }
  FindChangedStrips();
  if (changed_rects_.empty()) return false;
  SendChangedStrips(prepared & 0xFF, (prepared >> 8) & 0xFF);
  return true;
}

void WebHost::FindChangedStrips() {
  const int width = shown_width_;
  const int height = shown_height_;
  const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint32_t);
  changed_rects_.clear();
  for (int top = 0; top < height; top += kStripRows) {
    const int bottom = std::min(height, top + kStripRows);
    int left = width, right = -1, first_row = -1, last_row = -1;
    for (int y = top; y < bottom; ++y) {
      const uint32_t* source = frame_.pixels.data() + static_cast<size_t>(y) * width;
      uint32_t* shown = shown_.data() + static_cast<size_t>(y) * width;
      if (std::memcmp(source, shown, row_bytes) == 0) continue;
      int row_left = 0;
      while (source[row_left] == shown[row_left]) ++row_left;
      int row_right = width - 1;
      while (source[row_right] == shown[row_right]) --row_right;
      std::memcpy(shown + row_left, source + row_left, static_cast<size_t>(row_right - row_left + 1) * sizeof(uint32_t));
      left = std::min(left, row_left);
      right = std::max(right, row_right);
      if (first_row < 0) first_row = y;
      last_row = y;
    }
    if (right < 0) continue;
    changed_rects_.insert(changed_rects_.end(), {left, first_row, right - left + 1, last_row - first_row + 1});
  }
}

void WebHost::SendChangedStrips(int scale_x, int scale_y) {
  scale_x = std::max(1, scale_x);
  scale_y = std::max(1, scale_y);
  size_t total = 0;
  for (size_t i = 0; i < changed_rects_.size(); i += 4) {
    total += static_cast<size_t>(changed_rects_[i + 2]) * scale_x * changed_rects_[i + 3] * scale_y;
  }
  packed_.resize(total);
  canvas_rects_.clear();
  uint32_t* out = packed_.data();
  for (size_t i = 0; i < changed_rects_.size(); i += 4) {
    const int x = changed_rects_[i], y = changed_rects_[i + 1], w = changed_rects_[i + 2], h = changed_rects_[i + 3];
    const size_t out_width = static_cast<size_t>(w) * scale_x;
    canvas_rects_.insert(canvas_rects_.end(), {x * scale_x, y * scale_y, w * scale_x, h * scale_y,
                                               static_cast<int32_t>(out - packed_.data())});
    // The canvas takes the picture scaled by whole numbers, every pixel a
    // block of scale_x x scale_y: sharp, whatever the browser does after.
    for (int row = y; row < y + h; ++row) {
      const uint32_t* source = shown_.data() + static_cast<size_t>(row) * shown_width_ + x;
      uint32_t* first = out;
      for (int column = 0; column < w; ++column) {
        const uint32_t rgba = RgbaOf(source[column]);
        for (int k = 0; k < scale_x; ++k) *out++ = rgba;
      }
      for (int k = 1; k < scale_y; ++k) out = std::copy(first, first + out_width, out);
    }
  }
  glimpt_js_present(packed_.data(), static_cast<int>(packed_.size()), canvas_rects_.data(),
                    static_cast<int>(canvas_rects_.size() / 5));
}

void WebHost::Yield(double ms) {
  glimpt_js_wait(ms);
  last_yield_ms_ = emscripten_get_now();
}

int64_t WebHost::Pace(int64_t virtual_ns) {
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

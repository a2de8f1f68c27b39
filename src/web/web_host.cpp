#include "web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "web/dom_keys.h"

namespace glimpt {

namespace {

constexpr double kFrameMs = 1000.0 / 70;
// Behind real time by more than this (a busy machine, a hidden tab that the
// browser wakes once a second), virtual time jumps instead of racing.
constexpr double kMaxLagMs = 100;
// The picture goes to the canvas in strips of rows; only strips that changed
// are drawn, each no wider than its changed columns.
constexpr int kStripRows = 16;

EM_JS(void, glimpt_js_present, (const uint32_t* pixels, int width, int height, const int32_t* rects, int count), {
  Module.glimpt.present(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height,
                        HEAP32.subarray(rects >> 2, (rects >> 2) + count * 4));
});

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
  display_ = &display;
  if (display.generation() == shown_generation_ && drawn_once_) return;
  // Nobody sees a hidden page; it is drawn at the first frame it is shown again.
  if (glimpt_js_page_hidden()) return;
  const double now = emscripten_get_now();
  if (!paced_ && now - last_present_ms_ < kFrameMs) return;  // shown at a later frame
  last_present_ms_ = now;
  Draw(display);
}

void WebHost::PresentNow(const Display& display) {
  display_ = &display;
  Draw(display);
}

void WebHost::Draw(const Display& display) {
  shown_generation_ = display.generation();
  drawn_once_ = true;
  RenderFrame(display, frame_);
  const int width = frame_.width;
  const int height = frame_.height;
  if (width != shown_width_ || height != shown_height_) {
    // Transparent black differs from every colour: the whole picture is drawn.
    shown_.assign(static_cast<size_t>(width) * height, 0);
    shown_width_ = width;
    shown_height_ = height;
  }
  changed_rects_.clear();
  for (int top = 0; top < height; top += kStripRows) {
    const int bottom = std::min(height, top + kStripRows);
    int left = width, right = -1, first_row = -1, last_row = -1;
    for (int y = top; y < bottom; ++y) {
      const uint32_t* source = frame_.pixels.data() + static_cast<size_t>(y) * width;
      uint32_t* shown = shown_.data() + static_cast<size_t>(y) * width;
      int row_left = width, row_right = -1;
      for (int x = 0; x < width; ++x) {
        const uint32_t rgba = RgbaOf(source[x]);
        if (shown[x] != rgba) {
          shown[x] = rgba;
          row_left = std::min(row_left, x);
          row_right = x;
        }
      }
      if (row_right < 0) continue;
      left = std::min(left, row_left);
      right = std::max(right, row_right);
      if (first_row < 0) first_row = y;
      last_row = y;
    }
    if (right < 0) continue;
    changed_rects_.insert(changed_rects_.end(), {left, first_row, right - left + 1, last_row - first_row + 1});
  }
  if (changed_rects_.empty()) return;
  glimpt_js_present(shown_.data(), width, height, changed_rects_.data(), static_cast<int>(changed_rects_.size() / 4));
}

void WebHost::Yield(double ms) {
  emscripten_sleep(static_cast<unsigned>(std::max(0.0, std::ceil(ms))));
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
  if (now < due) {
    Yield(due - now);
    return virtual_ns;
  }
  // Late: the browser gets its turn all the same, or the page would freeze.
  Yield(0);
  const double behind = emscripten_get_now() - due;
  if (behind > kMaxLagMs) return virtual_ns + std::llround(behind * 1e6);
  return virtual_ns;
}

void WebHost::TakeInput(int64_t virtual_ns, std::vector<KeyPress>& presses) {
  presses.insert(presses.end(), pending_.begin(), pending_.end());
  pending_.clear();
  if (display_) player_.AtFrameBoundary(virtual_ns, *display_, presses);
}

bool WebHost::QuitRequested() const { return player_.quit() || (has_script_ && player_.finished()); }

}  // namespace glimpt

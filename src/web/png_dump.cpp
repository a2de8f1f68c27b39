// shot:NAME in the page's key script: the picture as shown, as a PNG made by
// the browser, in <img id="shot-NAME"> (the page has no files to write to).
// Unlike the native indexed PNG it holds the colours, not the attributes.
// The shots due at one frame boundary can take long (the browser encodes
// each on its main thread): between them the browser gets a turn once a
// frame of real time has passed, so the tab stays responsive. Virtual time
// stands still meanwhile and keys wait for the next boundary, so the shots
// are what they would be without.
#include <emscripten.h>

#include <string>
#include <vector>

#include "display/frame.h"
#include "runner/png_dump.h"

namespace glimpt {

namespace {

constexpr double kFrameMs = 1000.0 / 70;

// One turn of the browser's event loop (see glimpt_js_wait in web_host.cpp).
EM_ASYNC_JS(void, glimpt_js_shot_turn, (), { await Module.glimpt.wait(0); });

EM_JS(void, glimpt_js_show_shot, (const char* name, const uint32_t* pixels, int width, int height), {
  Module.glimpt.showShot(UTF8ToString(name), HEAPU8.slice(pixels, pixels + width * height * 4), width, height);
});

}  // namespace

void WritePngScreenshot(const Display& display, const std::filesystem::path& file) {
  Frame frame;
  RenderFrame(display, frame);
  std::vector<uint32_t> rgba(frame.pixels.size());
  for (size_t i = 0; i < rgba.size(); ++i) {
    const uint32_t v = frame.pixels[i];
    rgba[i] = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
  }
  static double last_turn_ms = emscripten_get_now();
  if (emscripten_get_now() - last_turn_ms >= kFrameMs) {
    glimpt_js_shot_turn();
    last_turn_ms = emscripten_get_now();
  }
  glimpt_js_show_shot(file.string().c_str(), rgba.data(), frame.width, frame.height);
}

}  // namespace glimpt

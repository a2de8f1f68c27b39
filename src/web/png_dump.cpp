// shot:NAME in the page's key script: the picture as shown, as a PNG made by
// the browser, in <img id="shot-NAME"> (the page has no files to write to).
// Unlike the native indexed PNG it holds the colours, not the attributes.
#include <emscripten.h>

#include <string>
#include <vector>

#include "display/frame.h"
#include "runner/png_dump.h"

namespace glimpt {

namespace {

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
  glimpt_js_show_shot(file.string().c_str(), rgba.data(), frame.width, frame.height);
}

}  // namespace glimpt

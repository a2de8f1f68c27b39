/*
 * Turns what the display shows into a PNG in memory, then writes those bytes to the given path in
 * one go. In a graphics mode the page's pixels are stored as palette indexes beside the display's
 * colours; in other modes the picture is first rendered to a frame and stored as plain RGB. Both
 * routes end in the same writer, which reports a failed encoding or a failed write as HostError.
 */
#include "runner/png_dump.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/frame.h"
#include "runner/host_error.h"
#include "runner/safe_output.h"

namespace glimpt {

namespace {

// libpng makes the image in memory only: left to write the file itself, it
// removes the path when a write fails, whatever stood there.
void WriteImage(png_image& image, const std::filesystem::path& file, const void* pixels, const void* colour_map) {
  png_alloc_size_t size = 0;
  std::vector<uint8_t> png;
  // A dry run that only measures: size must be known before the buffer is made. The row stride of
  // 0 tells libpng that rows are packed without padding.
  int ok = png_image_write_get_memory_size(image, size, 0, pixels, 0, colour_map);
  if (ok) {
    png.resize(size);
    ok = png_image_write_to_memory(&image, png.data(), &size, 0, pixels, 0, colour_map);
  }
  // Copied out so that the image can be freed before the throw.
  const std::string message = image.message;
  png_image_free(&image);
  if (!ok) throw HostError("cannot make the screenshot " + file.string() + ": " + message);
  try {
    WriteWholeFile(file, std::string_view(reinterpret_cast<const char*>(png.data()), size));
  } catch (const OutputError& e) {
    throw HostError("cannot write " + file.string() + ": " + e.what());
  }
}

void WriteIndexed(const Display& display, const std::filesystem::path& file) {
  const Page& page = display.shown_page();
  const int entries = display.info().attribute_count;
  // Three bytes per entry, in the order of the format below: entry 5 fills bytes 15 to 17.
  std::vector<uint8_t> colour_map(static_cast<size_t>(entries) * 3);
  for (int i = 0; i < entries; ++i) {
    const Rgb c = RgbOfDac(display.colours()[i]);
    colour_map[i * 3 + 0] = c.r;
    colour_map[i * 3 + 1] = c.g;
    colour_map[i * 3 + 2] = c.b;
  }
  png_image image;
  // libpng requires the opaque pointer to be null before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(page.width);
  image.height = static_cast<png_uint_32>(page.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(entries);
  WriteImage(image, file, page.pixels.data(), colour_map.data());
}

void WriteRgb(const Display& display, const std::filesystem::path& file) {
  Frame frame;
  RenderFrame(display, frame);
  std::vector<uint8_t> rgb(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const uint32_t p = frame.pixels[i];
    // Each pixel holds 0xRRGGBB and its top byte is dropped: 0x00AA5500 becomes AA, 55, 00.
    rgb[i * 3 + 0] = static_cast<uint8_t>(p >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(p);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB;
  WriteImage(image, file, rgb.data(), nullptr);
}

}  // namespace

void WritePngScreenshot(const Display& display, const std::filesystem::path& file) {
  if (IsGraphics(display.mode())) {
    WriteIndexed(display, file);
  } else {
    WriteRgb(display, file);
  }
}

}  // namespace glimpt

// A page of the emulated display: one attribute byte per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimpt {

struct Page {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row-major, width * height

  Page() = default;
  Page(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}

  // True when (x, y) lies on the page.
  bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // The attribute at (x, y); the point must lie on the page.
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Sets the attribute at (x, y); the point must lie on the page.
  void Set(int x, int y, uint8_t attr) { pixels[static_cast<size_t>(y) * width + x] = attr; }
  // Pointer to the first pixel of row y.
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
  // Sets every pixel to attr.
  void Fill(uint8_t attr) { pixels.assign(pixels.size(), attr); }
};

}  // namespace glimpt

// Pages as ASCII art, for the tests of the raster primitives.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "display/page.h"

namespace glimpt::testing {

// '.' for attribute 0, digits and letters for the others.
inline char Glyph(uint8_t attr) {
  if (attr == 0) return '.';
  if (attr < 10) return static_cast<char>('0' + attr);
  return static_cast<char>('a' + (attr - 10) % 26);
}

// The page as rows of glyphs, one line each.
inline std::string Art(const Page& page) {
  std::string art;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) art += Glyph(page.At(x, y));
    art += '\n';
  }
  return art;
}

// Rows of glyphs as Art writes them.
inline std::string Lines(std::initializer_list<const char*> rows) {
  std::string art;
  for (const char* row : rows) art += std::string(row) + '\n';
  return art;
}

// A page from rows of glyphs ('.' is 0, a digit its value).
inline Page PageFromArt(std::initializer_list<const char*> rows) {
  const std::vector<std::string> lines(rows.begin(), rows.end());
  Page page(static_cast<int>(lines.front().size()), static_cast<int>(lines.size()));
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const char c = lines[y][x];
      page.Set(x, y, c == '.' ? 0 : static_cast<uint8_t>(c - '0'));
    }
  }
  return page;
}

inline int64_t CountAttr(const Page& page, uint8_t attr) {
  int64_t n = 0;
  for (const uint8_t p : page.pixels) n += p == attr;
  return n;
}

// The width x height part of `big` that starts at (x0, y0).
inline Page Crop(const Page& big, int x0, int y0, int width, int height) {
  Page out(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.Set(x, y, big.At(x0 + x, y0 + y));
  }
  return out;
}

}  // namespace glimpt::testing

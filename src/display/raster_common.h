// What the raster primitives (raster_lines, raster_ellipses, raster_fill)
// share: the check that a page holds its pixels, and stores of a word at any
// alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/page.h"
#include "display/verify.h"

namespace glimpt::raster {

// Every primitive indexes rows by width: a page must hold exactly its pixels.
inline void VerifyPage(const Page& page) {
  VERIFY(page.width >= 0 && page.height >= 0);
  VERIFY(page.pixels.size() == static_cast<size_t>(page.width) * static_cast<size_t>(page.height));
}

// Stores v at p, whatever the alignment.
template <typename Word>
void StoreWord(uint8_t* p, Word v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace glimpt::raster

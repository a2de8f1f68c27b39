// VERIFY states an invariant that the code relies on. It stays on in every
// build (release included): a broken invariant stops the program at once
// with the place it broke, instead of drawing outside a page or looping on.
// Keep it out of per-pixel loops; check at the entry of a primitive.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace glimpt {

[[noreturn]] inline void VerifyFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "VERIFY(%s) failed at %s:%d\n", condition, file, line);
  std::abort();
}

}  // namespace glimpt

#define VERIFY(condition) \
  ((condition) ? static_cast<void>(0) : ::glimpt::VerifyFailed(#condition, __FILE__, __LINE__))

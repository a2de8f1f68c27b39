/*
 * Picks a whole-number window scale by counting down from the wanted one until the picture fits
 * the desktop, with a note when an asked scale had to shrink.
 */
#include "runner/window_scale.h"

namespace glimpt {

namespace {

// The largest scale up to most whose picture fits width x height; 1 when none does.
int LargestScaleWithin(int width, int height, int most) {
  // For 1920 x 1080 and most 3, 1920 x 1440 is too high, so 2 (1280 x 960) is returned.
  int scale = most;
  while (scale > 1 && (scale * kWindowBaseWidth > width || scale * kWindowBaseHeight > height)) --scale;
  return scale;
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

WindowScale ChooseWindowScale(int asked, int usable_width, int usable_height) {
  const bool known = usable_width > 0 && usable_height > 0;
  if (asked <= 0) return {known ? LargestScaleWithin(usable_width, usable_height, 2) : 1, {}};
  // With no desktop size to check against, the asked scale is taken as it is.
  if (!known) return {asked, {}};
  const int fits = LargestScaleWithin(usable_width, usable_height, asked);
  if (fits == asked) return {asked, {}};
  return {fits, "--scale " + std::to_string(asked) + " makes a window of " +
                    SizeText(asked * kWindowBaseWidth, asked * kWindowBaseHeight) + ", larger than the desktop's " +
                    SizeText(usable_width, usable_height) + "; using --scale " + std::to_string(fits) + " (" +
                    SizeText(fits * kWindowBaseWidth, fits * kWindowBaseHeight) + ")"};
}

}  // namespace glimpt

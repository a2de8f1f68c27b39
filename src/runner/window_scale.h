// The size a window host opens its window at: --scale N times 640 x 480, or
// for none the larger of 1 and 2 that fits; a scale larger than the desktop
// gives the largest that fits, and says so, since such a window shows part
// of the picture and its title bar may lie out of reach.
#pragma once

#include <string>

namespace glimpt {

inline constexpr int kWindowBaseWidth = 640;
inline constexpr int kWindowBaseHeight = 480;

struct WindowScale {
  int scale = 1;
  std::string note;  // for standard error when the asked scale did not fit; empty otherwise
};

// asked: --scale, or 0 for none. usable_width x usable_height: what the
// desktop has for the window's picture, or 0 x 0 when not known.
WindowScale ChooseWindowScale(int asked, int usable_width, int usable_height);

}  // namespace glimpt

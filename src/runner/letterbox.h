// Where the 4:3 picture goes in a window or screen of any shape; shared by
// every window host, whatever draws the picture.
#pragma once

#include <cstdint>

namespace glimpt {

// Where a picture of aspect 4:3 goes in an output of width x height: as large
// as fits, centred.
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
};

inline PictureRect LetterboxRect(int output_width, int output_height) {
  PictureRect r;
  if (static_cast<int64_t>(output_width) * 3 >= static_cast<int64_t>(output_height) * 4) {
    r.height = output_height;
    r.width = static_cast<int>(static_cast<int64_t>(output_height) * 4 / 3);
  } else {
    r.width = output_width;
    r.height = static_cast<int>(static_cast<int64_t>(output_width) * 3 / 4);
  }
  r.x = (output_width - r.width) / 2;
  r.y = (output_height - r.height) / 2;
  return r;
}

}  // namespace glimpt

// The display modes and their fixed properties.
#pragma once

#include <string_view>

namespace glimpt {

enum class DisplayMode {
  Text80x25,
  Ega320x200x16,
  Ega640x200x16,
  Ega640x350x16,
  Vga640x480x16,
  Vga320x200x256,
};

struct ModeInfo {
  DisplayMode mode;
  std::string_view name;
  int width;            // pixels; 0 in text mode
  int height;
  int attribute_count;  // 16 or 256
  int text_columns;     // text grid of the mode (graphics modes)
  int text_rows;
  int cell_width;       // character cell in pixels (graphics modes)
  int cell_height;
  double aspect;        // default vertical / horizontal radius ratio; 0 in text mode
  int page_count;
  bool vga;             // palette takes VGA DAC values
};

// The properties of a mode.
const ModeInfo& InfoOf(DisplayMode mode);
// The name of a mode as the trace writes it ("Vga640x480x16").
std::string_view ModeName(DisplayMode mode);
// True for every mode but the text mode.
inline bool IsGraphics(DisplayMode mode) { return mode != DisplayMode::Text80x25; }

}  // namespace glimpt

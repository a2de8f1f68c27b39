// The picture a display shows, as a host draws it: graphics modes at their
// own pixel size through the current colours, text mode as 80 x 25 cells of
// 9 x 16 pixels (720 x 400; 40 columns are drawn 18 pixels wide).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/display.h"
#include "display/palette.h"
#include "display/pixel_rect.h"

namespace glimpt {

inline constexpr int kTextFrameWidth = 720;
inline constexpr int kTextFrameHeight = 400;
inline constexpr int kTextCellWidth = 9;
inline constexpr int kTextCellHeight = 16;

// How a frame's pixels hold their colours: XRGB8888 values (0x00RRGGBB), or
// the bytes R, G, B, 0xFF in memory, as a web page's canvas takes them.
enum class PixelOrder { Xrgb, Rgba };

// One value per pixel, row-major, in the frame's order (set it before the
// first render; the renders keep it).
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  PixelOrder order = PixelOrder::Xrgb;
  // What a graphics mode's pixels were rendered from: the page's attributes
  // and the colours they took (attributes empty when not known). A partial
  // render compares attribute bytes first, a quarter of the memory of the
  // pixels and no colour look-up for the parts that stayed as they were.
  std::vector<uint8_t> attributes{};
  std::array<uint32_t, 256> colours{};
};

inline uint32_t XrgbOf(Rgb c) {
  return (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// The colours of the attributes as XRGB8888.
std::array<uint32_t, 256> XrgbColours(const ColourTable& colours);
// The colours of the attributes in the given order.
std::array<uint32_t, 256> ColoursIn(const ColourTable& colours, PixelOrder order);
// The size of the picture RenderFrame draws for the display's current mode.
void FrameSize(const Display& display, int& width, int& height);
// Draws the shown picture into frame, resizing it when the mode's size differs.
void RenderFrame(const Display& display, Frame& frame);
// The pixels of the frame that a change of the display covers (all of the
// frame for a whole change), for the display's current mode.
PixelRect FrameAreaOf(const Display& display, const PictureChange& change);
// The pixels a partial render changed: rectangles of whole tiles (in text
// mode, of cells), in no overlap, and the box around them all; and for each
// of the rectangles, the box of the pixels in it that changed (in graphics
// modes, where the colours stayed; the rectangle itself elsewhere), for a
// host that sends only those.
struct FrameChanges {
  std::vector<PixelRect> rects;
  PixelRect bounds;
  std::vector<PixelRect> tight{};
  bool empty() const { return rects.empty(); }
  // What a host sends: the tight boxes where the render gave one for each
  // rectangle, else the rectangles.
  const std::vector<PixelRect>& parts() const { return tight.size() == rects.size() ? tight : rects; }
};
// The side of the square tiles that FrameChanges uses in graphics modes.
inline constexpr int kChangeTile = 4;
// Draws the part `area` of the shown picture into frame (all of it when the
// frame's size is not the mode's) and returns where it changed pixels: empty
// when the picture there was already so, all of it for a new size.
FrameChanges RenderFrameArea(const Display& display, Frame& frame, PixelRect area);
// Scales frame to width x height pixels by nearest neighbour (each output
// pixel takes the source pixel under its centre) into out, whose rows are
// pitch_pixels apart.
void ScaleFrame(const Frame& frame, uint32_t* out, int width, int height, int pitch_pixels);

}  // namespace glimpt

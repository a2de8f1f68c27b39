// What the CPU path needs of a window system that takes a picture piece by
// piece: blocks of pixels, each packed tight in memory of the window
// system's own, sent to a place in the window. Kept free of any window
// system's headers, so that the output drawing through it can be tested
// with blocks of its own.
#pragma once

#include <cstdint>

namespace glimpt {

class WindowBlocks {
 public:
  virtual ~WindowBlocks() = default;
  // The window's size in pixels now.
  virtual void Size(int& width, int& height) = 0;
  // The most pixels one block may hold.
  virtual int64_t Capacity() const = 0;
  // Room for a block of width x height XRGB pixels, its rows width pixels
  // apart, to be filled and then sent; nullptr when it would hold more
  // than Capacity(). Blocks sent before may still be in use until Flush.
  virtual uint32_t* Reserve(int width, int height) = 0;
  // Sends the block last reserved to (x, y) of the window.
  virtual void Send(int x, int y) = 0;
  // Paints a rectangle of the window black.
  virtual void FillBlack(int x, int y, int width, int height) = 0;
  // Ends a picture: everything sent goes to the window system now.
  virtual void Flush() = 0;
};

}  // namespace glimpt

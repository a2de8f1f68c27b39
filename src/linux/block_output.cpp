#include "linux/block_output.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "display/scaler.h"
#include "runner/letterbox.h"

namespace glimpt {

namespace {

class BlockOutput : public PictureOutput {
 public:
  explicit BlockOutput(std::unique_ptr<WindowBlocks> blocks) : blocks_(std::move(blocks)) {
    scaler_.SetOutputCached(true);
  }
  const char* Name() const override { return "software"; }

  void Show(const Frame& frame, const FrameChanges& changes, bool redraw, FpsOverlay*) override {
    int window_width = 0, window_height = 0;
    blocks_->Size(window_width, window_height);
    // Copies: GCC 12 at -O3 otherwise takes the sizes for pointers that may dangle.
    const int width = window_width, height = window_height;
    // A window of a new size holds nothing of the picture yet.
    if (width != width_ || height != height_) redraw = true;
    width_ = width;
    height_ = height;
    const PictureRect r = LetterboxRect(width, height);
    if (r.width <= 0 || r.height <= 0 || frame.width <= 0 || frame.height <= 0) return;
    if (!redraw && changes.rects.empty()) return;  // a still picture costs nothing
    scaler_.Configure(frame.width, frame.height, r.width, r.height);
    if (redraw) {
      SendPart(frame, {0, 0, frame.width, frame.height}, r);
      // The bars around the picture need drawing only after the window changed.
      blocks_->FillBlack(0, 0, width, r.y);
      blocks_->FillBlack(0, r.y + r.height, width, height - r.y - r.height);
      blocks_->FillBlack(0, r.y, r.x, r.height);
      blocks_->FillBlack(r.x + r.width, r.y, width - r.x - r.width, r.height);
    } else {
      // Only the pixels that changed in each part, where the render knows them.
      for (const PixelRect& part : changes.parts()) SendPart(frame, part, r);
    }
    blocks_->Flush();
  }

 private:
  // The output of `part`, in pieces of source rows (and columns, for a
  // very wide window) where one block would not hold it.
  void SendPart(const Frame& frame, PixelRect part, PictureRect r) {
    const PixelRect out = scaler_.OutputRect(part);
    if (out.empty()) return;
    const int64_t capacity = blocks_->Capacity();
    if (int64_t{out.w} * out.h <= capacity) {
      SendBlock(frame, part, out, r);
      return;
    }
    // n source pixels of an axis scale to at most n * (output / source rounded up) + 1 pixels.
    const int per_row = (r.height + frame.height - 1) / frame.height + 1;
    const int per_column = (r.width + frame.width - 1) / frame.width + 1;
    const int columns = static_cast<int>(
        std::clamp<int64_t>(capacity / (int64_t{per_row} * per_column), 1, part.w));
    const int rows = static_cast<int>(std::clamp<int64_t>(
        capacity / (int64_t{std::min(out.w, columns * per_column)} * per_row), 1, part.h));
    for (int y = part.y; y < part.y + part.h; y += rows) {
      for (int x = part.x; x < part.x + part.w; x += columns) {
        const PixelRect piece{x, y, std::min(columns, part.x + part.w - x), std::min(rows, part.y + part.h - y)};
        const PixelRect piece_out = scaler_.OutputRect(piece);
        if (!piece_out.empty()) SendBlock(frame, piece, piece_out, r);
      }
    }
  }

  void SendBlock(const Frame& frame, PixelRect part, PixelRect out, PictureRect r) {
    uint32_t* block = blocks_->Reserve(out.w, out.h);
    if (!block) return;  // wider than any window this could hold; nothing to show it with
    scaler_.ScaleInto(frame.pixels.data(), frame.width, block, out.w, part);
    blocks_->Send(r.x + out.x, r.y + out.y);
  }

  std::unique_ptr<WindowBlocks> blocks_;
  int width_ = -1, height_ = -1;
  SharpScaler scaler_;
};

}  // namespace

std::unique_ptr<PictureOutput> MakeBlockOutput(std::unique_ptr<WindowBlocks> blocks) {
  return std::make_unique<BlockOutput>(std::move(blocks));
}

}  // namespace glimpt

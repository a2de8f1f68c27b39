#include "display/frame.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "display/font.h"

namespace glimpt {

namespace {

// Kept apart with __restrict so that GCC vectorises the table look-ups.
void MapAttributes(const uint8_t* __restrict attributes, uint32_t* __restrict out, size_t count,
                   const uint32_t* __restrict table) {
  for (size_t i = 0; i < count; ++i) out[i] = table[attributes[i]];
}

void RenderGraphics(const Display& display, Frame& frame) {
  const std::array<uint32_t, 256> table = ColoursIn(display.colours(), frame.order);
  const Page& page = display.shown_page();
  MapAttributes(page.pixels.data(), frame.pixels.data(), page.pixels.size(), table.data());
  frame.attributes = page.pixels;
  frame.colours = table;
}

// One text cell at (x0, y0); `repeat` is 2 in 40-column mode, where every
// glyph pixel is drawn twice as wide.
void RenderCell(const TextCell& cell, const std::array<uint32_t, 256>& table, int x0, int y0, int repeat,
                Frame& frame) {
  // The mask drops the blink bit: foreground 20 is drawn in colour 4, steadily.
  const uint32_t fg = table[cell.foreground & 15];
  const uint32_t bg = table[cell.background & 15];
  for (int row = 0; row < kTextCellHeight; ++row) {
    const uint16_t bits = TextModeRowBits(cell.code, row);
    uint32_t* out = frame.pixels.data() + static_cast<size_t>(y0 + row) * frame.width + x0;
    for (int col = 0; col < kTextCellWidth; ++col) {
      // The leftmost pixel is the highest bit: in a nine-pixel cell, column 0 tests bit 8 and
      // column 8 tests bit 0.
      const uint32_t colour = (bits >> (kTextCellWidth - 1 - col)) & 1 ? fg : bg;
      for (int r = 0; r < repeat; ++r) *out++ = colour;
    }
  }
}

// The text cursor: the cell's last two scan lines in its foreground.
void RenderTextCursor(const Display& display, const std::array<uint32_t, 256>& table, int repeat, Frame& frame) {
  const int row0 = display.cursor_row() - 1, column0 = display.cursor_column() - 1;
  // A cursor outside the grid draws nothing; without this test Cell would be indexed out of range.
  if (row0 < 0 || row0 >= display.text_rows() || column0 < 0 || column0 >= display.text_columns()) return;
  const uint32_t colour = table[display.Cell(row0, column0).foreground & 15];
  const int width = kTextCellWidth * repeat;
  for (int line = kTextCellHeight - 2; line < kTextCellHeight; ++line) {
    uint32_t* out = frame.pixels.data() + static_cast<size_t>(row0 * kTextCellHeight + line) * frame.width +
                    column0 * width;
    for (int x = 0; x < width; ++x) out[x] = colour;
  }
}

// The pixels of the frame one text cell takes.
PixelRect CellPixels(const Display& display, int row0, int column0) {
  const int width = kTextFrameWidth / display.text_columns();
  return {column0 * width, row0 * kTextCellHeight, width, kTextCellHeight};
}

// Marks of changed tiles over a frame, turned into few rectangles: runs of
// tiles along each tile row, stacked where the rows below repeat them. A
// mark of a 4 x 4 tile may say which of its columns (bits 0 to 3) and rows
// (bits 4 to 7) changed; kWholeTile, or any mark of another size of tile,
// stands for all of the tile.
constexpr uint8_t kWholeTile = 0xFF;

class TileMarks {
 public:
  TileMarks(int frame_width, int frame_height, int tile_width, int tile_height)
      : frame_width_(frame_width), frame_height_(frame_height), tile_width_(tile_width), tile_height_(tile_height),
        columns_((frame_width + tile_width - 1) / tile_width), rows_((frame_height + tile_height - 1) / tile_height),
        marks_(static_cast<size_t>(columns_) * rows_, 0) {}
  uint8_t* Row(int tile_row) { return marks_.data() + static_cast<size_t>(tile_row) * columns_; }
  void Mark(int tile_row, int tile_column) { Row(tile_row)[tile_column] = kWholeTile; }

  // The pixels of the tile that its mark says changed.
  PixelRect Changed(int tile_row, int tile_column, uint8_t mark) const {
    const int x = tile_column * tile_width_, y = tile_row * tile_height_;
    if (mark == kWholeTile || tile_width_ != 4 || tile_height_ != 4 || (mark & 0x0F) == 0 || (mark & 0xF0) == 0) {
      return ClipTo({x, y, tile_width_, tile_height_}, frame_width_, frame_height_);
    }
    const int columns = mark & 0x0F, rows = mark >> 4;
    const int x0 = std::countr_zero(static_cast<unsigned>(columns)), x1 = 31 - std::countl_zero(static_cast<unsigned>(columns));
    const int y0 = std::countr_zero(static_cast<unsigned>(rows)), y1 = 31 - std::countl_zero(static_cast<unsigned>(rows));
    return ClipTo({x + x0, y + y0, x1 - x0 + 1, y1 - y0 + 1}, frame_width_, frame_height_);
  }

  // The marked tiles of the frame's pixel rows y0 to y1 (exclusive), where
  // all the marks are.
  FrameChanges Rects(int y0, int y1) {
    FrameChanges changes;
    // Rectangles still open at the tile row above, by their first column.
    std::vector<size_t> open;
    std::vector<size_t> next;
    for (int row = y0 / tile_height_; row < rows_ && row * tile_height_ < y1; ++row) {
      next.clear();
      const uint8_t* m = Row(row);
      for (int c = 0; c < columns_;) {
        // Unmarked tiles eight at a time: most of a row's are.
        uint64_t eight = 0;
        if (c + 8 <= columns_) std::memcpy(&eight, m + c, sizeof eight);
        if (c + 8 <= columns_ && eight == 0) {
          c += 8;
          continue;
        }
        if (!m[c]) {
          ++c;
          continue;
        }
        int end = c;
        PixelRect changed;
        for (; end < columns_ && m[end]; ++end) changed = UnionOf(changed, Changed(row, end, m[end]));
        const PixelRect run = ClipTo({c * tile_width_, row * tile_height_, (end - c) * tile_width_, tile_height_},
                                     frame_width_, frame_height_);
        bool extended = false;
        for (size_t i : open) {
          PixelRect& r = changes.rects[i];
          if (r.x == run.x && r.w == run.w && r.y + r.h == run.y) {
            r.h += run.h;
            changes.tight[i] = UnionOf(changes.tight[i], changed);
            next.push_back(i);
            extended = true;
            break;
          }
        }
        if (!extended) {
          next.push_back(changes.rects.size());
          changes.rects.push_back(run);
          changes.tight.push_back(changed);
        }
        changes.bounds = UnionOf(changes.bounds, run);
        c = end;
      }
      open.swap(next);
    }
    return changes;
  }

 private:
  int frame_width_, frame_height_, tile_width_, tile_height_, columns_, rows_;
  // Must stay declared after columns_ and rows_: members are initialised in declaration order, and
  // the size of marks_ comes from those two.
  std::vector<uint8_t> marks_;
};

// True when the n bytes at a and b differ (n a multiple of 8).
template <int n>
bool BytesDiffer(const uint8_t* a, const uint8_t* b) {
  uint64_t differ = 0;
  for (int i = 0; i < n; i += 8) {
    uint64_t wa, wb;
    std::memcpy(&wa, a + i, 8);
    std::memcpy(&wb, b + i, 8);
    differ |= wa ^ wb;
  }
  return differ != 0;
}

// Maps the pixels of the shown page inside area whose attributes differ from
// the ones the frame was rendered from (in the same colours), and marks the
// tiles where the colour changed. Blocks of 16 attributes that stayed as
// they were are passed over without a look-up; the blocks lie on multiples
// of 16 columns, so that each holds four whole tiles, and may reach past the
// area, where the attributes are as rendered (the area holds every change).
void RenderChangedAttributes(const Page& page, const std::array<uint32_t, 256>& table, Frame& frame,
                             PixelRect area, TileMarks& marks) {
  constexpr int kBlock = 16;
  static_assert(kBlock % kChangeTile == 0);
  const int x_begin = area.x / kBlock * kBlock;
  const int x_end = std::min(frame.width, (area.x + area.w + kBlock - 1) / kBlock * kBlock);
  for (int y = area.y; y < area.y + area.h; ++y) {
    const uint8_t* in = page.Row(y);
    uint8_t* seen = frame.attributes.data() + static_cast<size_t>(y) * frame.width;
    uint32_t* out = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
    uint8_t* tiles = marks.Row(y / kChangeTile);
    int x = x_begin;
    for (; x + kBlock <= x_end; x += kBlock) {
      // Four blocks passed over at once where none differs, as in most of a
      // page shown again after a flip.
      if (x % (4 * kBlock) == 0 && x + 4 * kBlock <= x_end && !BytesDiffer<4 * kBlock>(in + x, seen + x)) {
        x += 3 * kBlock;
        continue;
      }
      if (!BytesDiffer<kBlock>(in + x, seen + x)) continue;
      // Every pixel of the block looked up, without a branch per pixel; the
      // tile's mark takes the columns and the row that changed. The colour
      // before is the old attribute's: the frame's own pixels, seldom in the
      // caches, are only written.
      for (int t = x; t < x + kBlock; t += kChangeTile) {
        unsigned columns = 0;
        for (int k = 0; k < kChangeTile; ++k) {
          const uint32_t v = table[in[t + k]];
          columns |= static_cast<unsigned>(v != table[seen[t + k]]) << k;
          out[t + k] = v;
        }
        if (columns != 0) tiles[t / kChangeTile] |= static_cast<uint8_t>(columns | (0x10u << (y % kChangeTile)));
      }
      std::memcpy(seen + x, in + x, kBlock);
    }
    for (; x < x_end; ++x) {
      if (in[x] == seen[x]) continue;
      const uint32_t v = table[in[x]];
      if (v != table[seen[x]]) {
        tiles[x / kChangeTile] |= static_cast<uint8_t>((1u << (x % kChangeTile)) | (0x10u << (y % kChangeTile)));
      }
      out[x] = v;
      seen[x] = in[x];
    }
  }
}

// Maps rows of the shown page inside area, writing only pixels that differ,
// and marks the tiles of those.
FrameChanges RenderGraphicsArea(const Display& display, Frame& frame, PixelRect area) {
  const std::array<uint32_t, 256> table = ColoursIn(display.colours(), frame.order);
  const Page& page = display.shown_page();
  TileMarks marks(frame.width, frame.height, kChangeTile, kChangeTile);
  if (frame.attributes.size() == page.pixels.size() && frame.colours == table) {
    RenderChangedAttributes(page, table, frame, area, marks);
    return marks.Rects(area.y, area.y + area.h);
  }
  // Other colours (or none known): every pixel of the area looked up. Whole
  // tiles four pixels at a time, without a branch per pixel; the pixels are
  // stored whether they changed or not.
  const int x_end = area.x + area.w;
  for (int y = area.y; y < area.y + area.h; ++y) {
    const uint8_t* in = page.Row(y);
    uint32_t* out = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
    uint8_t* tiles = marks.Row(y / kChangeTile);
    int x = area.x;
    for (; x < x_end && x % kChangeTile != 0; ++x) {
      const uint32_t v = table[in[x]];
      tiles[x / kChangeTile] |= v != out[x];
      out[x] = v;
    }
    for (; x + kChangeTile <= x_end; x += kChangeTile) {
      uint32_t differ = 0;
      for (int k = 0; k < kChangeTile; ++k) {
        const uint32_t v = table[in[x + k]];
        differ |= v ^ out[x + k];
        out[x + k] = v;
      }
      tiles[x / kChangeTile] |= differ != 0;
    }
    for (; x < x_end; ++x) {
      const uint32_t v = table[in[x]];
      tiles[x / kChangeTile] |= v != out[x];
      out[x] = v;
    }
  }
  // The attributes are known again once all of the frame was rendered.
  if (area.x == 0 && area.y == 0 && area.w == frame.width && area.h == frame.height) {
    frame.attributes = page.pixels;
    frame.colours = table;
  } else {
    frame.attributes.clear();
  }
  return marks.Rects(area.y, area.y + area.h);
}

FrameChanges RenderTextArea(const Display& display, Frame& frame, PixelRect area) {
  const std::array<uint32_t, 256> table = ColoursIn(display.colours(), frame.order);
  const int columns = display.text_columns();
  const int repeat = kTextFrameWidth / (columns * kTextCellWidth);
  const int cell_width = kTextCellWidth * repeat;
  std::vector<uint32_t> before(static_cast<size_t>(cell_width) * kTextCellHeight);
  frame.attributes.clear();
  TileMarks marks(frame.width, frame.height, cell_width, kTextCellHeight);
  for (int row = area.y / kTextCellHeight; row <= (area.y + area.h - 1) / kTextCellHeight; ++row) {
    for (int column = area.x / cell_width; column <= (area.x + area.w - 1) / cell_width; ++column) {
      const PixelRect cell = CellPixels(display, row, column);
      const auto pixel_row = [&](int r) { return frame.pixels.data() + static_cast<size_t>(cell.y + r) * frame.width + cell.x; };
      for (int r = 0; r < kTextCellHeight; ++r) std::copy_n(pixel_row(r), cell_width, before.data() + r * cell_width);
      RenderCell(display.Cell(row, column), table, cell.x, cell.y, repeat, frame);
      if (display.text_cursor_visible() && row == display.cursor_row() - 1 && column == display.cursor_column() - 1) {
        RenderTextCursor(display, table, repeat, frame);
      }
      for (int r = 0; r < kTextCellHeight; ++r) {
        if (!std::equal(before.data() + r * cell_width, before.data() + (r + 1) * cell_width, pixel_row(r))) {
          marks.Mark(row, column);
          break;
        }
      }
    }
  }
  return marks.Rects(area.y, area.y + area.h);
}

void RenderText(const Display& display, Frame& frame) {
  frame.attributes.clear();
  const std::array<uint32_t, 256> table = ColoursIn(display.colours(), frame.order);
  const int columns = display.text_columns();
  const int repeat = kTextFrameWidth / (columns * kTextCellWidth);
  for (int row = 0; row < display.text_rows(); ++row) {
    for (int column = 0; column < columns; ++column) {
      RenderCell(display.Cell(row, column), table, column * kTextCellWidth * repeat, row * kTextCellHeight, repeat,
                 frame);
    }
  }
  if (display.text_cursor_visible()) RenderTextCursor(display, table, repeat, frame);
}

// Handles any width ratio: columns gives the source index for each output pixel and must hold
// width entries.
void GatherRow(const uint32_t* __restrict source, const int* __restrict columns, uint32_t* __restrict out,
               int width) {
  for (int x = 0; x < width; ++x) out[x] = source[columns[x]];
}

// A row widened by a whole factor: each source pixel `factor` times.
template <int factor>
void WidenRow(const uint32_t* __restrict source, uint32_t* __restrict out, int source_width) {
  for (int x = 0; x < source_width; ++x) {
    for (int k = 0; k < factor; ++k) out[x * factor + k] = source[x];
  }
}

// The source index under the centre of each of `count` output pixels.
int SourceIndex(int i, int source_count, int count) {
  // Computes (i + 1/2) * source_count / count, rounded down, in whole numbers. Two source pixels
  // over five outputs give 0, 0, 1, 1, 1. For i from 0 to count - 1 the result stays below
  // source_count, and the 64-bit product avoids overflow.
  return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * source_count / (2 * static_cast<int64_t>(count)));
}

}  // namespace

// The table has 256 entries so that any 8-bit attribute is a valid index.
std::array<uint32_t, 256> XrgbColours(const ColourTable& colours) {
  std::array<uint32_t, 256> table{};
  for (size_t i = 0; i < colours.size(); ++i) table[i] = XrgbOf(RgbOfDac(colours[i]));
  return table;
}

std::array<uint32_t, 256> ColoursIn(const ColourTable& colours, PixelOrder order) {
  std::array<uint32_t, 256> table = XrgbColours(colours);
  if (order == PixelOrder::Rgba) {
    // Swaps the red and blue bytes and makes alpha opaque: 0x00112233 becomes 0xFF332211, which a
    // little-endian machine stores as 11 22 33 FF.
    for (uint32_t& c : table) c = 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }
  return table;
}

// Graphics modes keep their own resolution; text has one frame size for 40 and 80 columns, the
// narrower mode using wider cells.
void FrameSize(const Display& display, int& width, int& height) {
  if (IsGraphics(display.mode())) {
    width = display.info().width;
    height = display.info().height;
  } else {
    width = kTextFrameWidth;
    height = kTextFrameHeight;
  }
}

void RenderFrame(const Display& display, Frame& frame) {
  int width = 0, height = 0;
  FrameSize(display, width, height);
  // Storage is replaced only when the size changes; otherwise the old pixels are simply
  // overwritten.
  if (frame.width != width || frame.height != height) {
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<size_t>(width) * height, 0);
  }
  if (IsGraphics(display.mode())) {
    RenderGraphics(display, frame);
  } else {
    RenderText(display, frame);
  }
}

// The change area counts pixels in graphics modes but cells in text mode, with x as column and y
// as row. In 80 columns with 9 by 16 cells, {2, 1, 3, 1} becomes {18, 16, 27, 16}. A whole change
// takes precedence over the area.
PixelRect FrameAreaOf(const Display& display, const PictureChange& change) {
  int width = 0, height = 0;
  FrameSize(display, width, height);
  if (change.whole) return {0, 0, width, height};
  // Has to precede the cell arithmetic, which would otherwise take a last cell before the first.
  if (change.area.empty()) return {};
  if (IsGraphics(display.mode())) return ClipTo(change.area, width, height);
  const PixelRect first = CellPixels(display, change.area.y, change.area.x);
  const PixelRect last = CellPixels(display, change.area.y + change.area.h - 1, change.area.x + change.area.w - 1);
  return ClipTo(UnionOf(first, last), width, height);
}

FrameChanges RenderFrameArea(const Display& display, Frame& frame, PixelRect area) {
  int width = 0, height = 0;
  FrameSize(display, width, height);
  if (frame.width != width || frame.height != height) {
    RenderFrame(display, frame);
    const PixelRect all{0, 0, width, height};
    return {{all}, all, {all}};
  }
  area = ClipTo(area, width, height);
  if (area.empty()) return {};
  return IsGraphics(display.mode()) ? RenderGraphicsArea(display, frame, area) : RenderTextArea(display, frame, area);
}

// The pitch counts pixels, not bytes, and may exceed width; the padding is left untouched. Any
// empty dimension writes nothing.
void ScaleFrame(const Frame& frame, uint32_t* out, int width, int height, int pitch_pixels) {
  if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) return;
  // Zero means the width isn't a whole multiple of the frame's, which leads to the general case
  // below.
  const int factor = width % frame.width == 0 ? width / frame.width : 0;
  std::vector<int> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) columns[x] = SourceIndex(x, frame.width, width);
  // No source row is -1, so the first output row is never copied from memory before the buffer.
  int previous_row = -1;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * pitch_pixels;
    const int source_row = SourceIndex(y, frame.height, height);
    // Source rows never decrease as y grows, so repeats are always adjacent: 200 rows over 480
    // begin 0, 0, 1.
    if (source_row == previous_row) {
      // A repeated source row: copy the output row above.
      std::memcpy(row, row - pitch_pixels, static_cast<size_t>(width) * sizeof(uint32_t));
    } else {
      const uint32_t* source = frame.pixels.data() + static_cast<size_t>(source_row) * frame.width;
      switch (factor) {
        case 1: std::memcpy(row, source, static_cast<size_t>(width) * sizeof(uint32_t)); break;
        case 2: WidenRow<2>(source, row, frame.width); break;
        case 4: WidenRow<4>(source, row, frame.width); break;
        // Also takes whole factors without a case of their own, such as 3.
        default: GatherRow(source, columns.data(), row, width); break;
      }
    }
    previous_row = source_row;
  }
}

}  // namespace glimpt

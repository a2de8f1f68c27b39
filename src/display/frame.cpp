#include "display/frame.h"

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
  const std::array<uint32_t, 256> table = XrgbColours(display.colours());
  const Page& page = display.shown_page();
  MapAttributes(page.pixels.data(), frame.pixels.data(), page.pixels.size(), table.data());
}

// One text cell at (x0, y0); `repeat` is 2 in 40-column mode, where every
// glyph pixel is drawn twice as wide.
void RenderCell(const TextCell& cell, const std::array<uint32_t, 256>& table, int x0, int y0, int repeat,
                Frame& frame) {
  const uint32_t fg = table[cell.foreground & 15];
  const uint32_t bg = table[cell.background & 15];
  for (int row = 0; row < kTextCellHeight; ++row) {
    const uint16_t bits = TextModeRowBits(cell.code, row);
    uint32_t* out = frame.pixels.data() + static_cast<size_t>(y0 + row) * frame.width + x0;
    for (int col = 0; col < kTextCellWidth; ++col) {
      const uint32_t colour = (bits >> (kTextCellWidth - 1 - col)) & 1 ? fg : bg;
      for (int r = 0; r < repeat; ++r) *out++ = colour;
    }
  }
}

// The text cursor: the cell's last two scan lines in its foreground.
void RenderTextCursor(const Display& display, const std::array<uint32_t, 256>& table, int repeat, Frame& frame) {
  const int row0 = display.cursor_row() - 1, column0 = display.cursor_column() - 1;
  if (row0 < 0 || row0 >= display.text_rows() || column0 < 0 || column0 >= display.text_columns()) return;
  const uint32_t colour = table[display.Cell(row0, column0).foreground & 15];
  const int width = kTextCellWidth * repeat;
  for (int line = kTextCellHeight - 2; line < kTextCellHeight; ++line) {
    uint32_t* out = frame.pixels.data() + static_cast<size_t>(row0 * kTextCellHeight + line) * frame.width +
                    column0 * width;
    for (int x = 0; x < width; ++x) out[x] = colour;
  }
}

void RenderText(const Display& display, Frame& frame) {
  const std::array<uint32_t, 256> table = XrgbColours(display.colours());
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
  return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * source_count / (2 * static_cast<int64_t>(count)));
}

}  // namespace

std::array<uint32_t, 256> XrgbColours(const ColourTable& colours) {
  std::array<uint32_t, 256> table{};
  for (size_t i = 0; i < colours.size(); ++i) table[i] = XrgbOf(RgbOfDac(colours[i]));
  return table;
}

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

void ScaleFrame(const Frame& frame, uint32_t* out, int width, int height, int pitch_pixels) {
  if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) return;
  const int factor = width % frame.width == 0 ? width / frame.width : 0;
  std::vector<int> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) columns[x] = SourceIndex(x, frame.width, width);
  int previous_row = -1;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * pitch_pixels;
    const int source_row = SourceIndex(y, frame.height, height);
    if (source_row == previous_row) {
      // A repeated source row: copy the output row above.
      std::memcpy(row, row - pitch_pixels, static_cast<size_t>(width) * sizeof(uint32_t));
    } else {
      const uint32_t* source = frame.pixels.data() + static_cast<size_t>(source_row) * frame.width;
      switch (factor) {
        case 1: std::memcpy(row, source, static_cast<size_t>(width) * sizeof(uint32_t)); break;
        case 2: WidenRow<2>(source, row, frame.width); break;
        case 4: WidenRow<4>(source, row, frame.width); break;
        default: GatherRow(source, columns.data(), row, width); break;
      }
    }
    previous_row = source_row;
  }
}

}  // namespace glimpt

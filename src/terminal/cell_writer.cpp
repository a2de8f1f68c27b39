/*
 * Compares two grids cell by cell and appends terminal escape sequences and UTF-8 text for the
 * differences. Update walks the rows from the top and sends a changed cell through MoveTo, PenOf,
 * SetPen and AppendUtf8 in that order. The pen and cursor last sent are remembered from one Update
 * to the next, so a caller that writes to the terminal by other means must call Forget before the
 * next Update.
 */
#include "terminal/cell_writer.h"

namespace glimpt {

// For example, U+2580 takes the three-byte branch and becomes E2 96 80.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void CellWriter::Forget() {
  pen_known_ = false;
  cursor_known_ = false;
}

// Colours are reduced to the terminal's depth before pens are compared, so two shades that share a
// palette index cost no new sequence. A plain cell leaves both colours at 0, which makes plain
// pens equal whatever colours their cells hold.
CellWriter::Pen CellWriter::PenOf(const TerminalCell& cell) const {
  Pen pen;
  pen.plain = cell.plain;
  pen.underline = cell.underline;
  if (cell.plain) return pen;
  switch (depth_) {
    case ColourDepth::Direct:
      pen.foreground = cell.foreground;
      pen.background = cell.background;
      break;
    case ColourDepth::Indexed256:
      pen.foreground = static_cast<uint32_t>(Nearest256(cell.foreground));
      pen.background = static_cast<uint32_t>(Nearest256(cell.background));
      break;
    case ColourDepth::Basic16:
      pen.foreground = static_cast<uint32_t>(Nearest16(cell.foreground));
      pen.background = static_cast<uint32_t>(Nearest16(cell.background));
      break;
  }
  return pen;
}

void CellWriter::AppendColour(uint32_t colour, bool background, std::string& out) const {
  switch (depth_) {
    case ColourDepth::Direct:
      out += background ? "48;2;" : "38;2;";
      out += std::to_string((colour >> 16) & 0xFF) + ';' + std::to_string((colour >> 8) & 0xFF) + ';' +
             std::to_string(colour & 0xFF);
      break;
    case ColourDepth::Indexed256:
      out += background ? "48;5;" : "38;5;";
      out += std::to_string(colour);
      break;
    case ColourDepth::Basic16: {
      // 30-37 and 40-47, the bright ones 90-97 and 100-107.
      const uint32_t base = colour < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
      // Colour 12 as a background gives 100 + 4 = 104, as a foreground 94.
      out += std::to_string(base + colour % 8);
      break;
    }
  }
}

void CellWriter::SetPen(const Pen& pen, std::string& out) {
  // Past this return at least one parameter is written. That matters because ESC [ m with none
  // would reset the pen.
  if (pen_known_ && pen == pen_) return;
  out += "\x1b[";
  // From plain (or an unknown state) everything is set afresh.
  const bool afresh = !pen_known_ || pen.plain || pen_.plain;
  bool first = true;
  auto separate = [&] {
    if (!first) out += ';';
    first = false;
  };
  // The 0 also clears underline, so 24 is needed only when the pen is not set afresh.
  if (afresh) {
    out += '0';
    first = false;
  }
  if (!pen.plain) {
    if (afresh || pen.foreground != pen_.foreground) {
      separate();
      AppendColour(pen.foreground, false, out);
    }
    if (afresh || pen.background != pen_.background) {
      separate();
      AppendColour(pen.background, true, out);
    }
  }
  if (pen.underline && (afresh || !pen_.underline)) {
    separate();
    out += '4';
  } else if (!pen.underline && !afresh && pen_.underline) {
    separate();
    out += "24";
  }
  out += 'm';
  pen_ = pen;
  pen_known_ = true;
}

// Rows and columns count from 0 here and from 1 in the terminal. From column 5 to 8 in the same
// row the move is ESC [ 3 C; a move back or to another row gives the full position.
void CellWriter::MoveTo(int row, int column, std::string& out) {
  if (cursor_known_ && cursor_row_ == row && cursor_column_ == column) return;
  if (cursor_known_ && cursor_row_ == row && column > cursor_column_) {
    const int n = column - cursor_column_;
    out += "\x1b[";
    if (n > 1) out += std::to_string(n);
    out += 'C';
  } else {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
  }
  cursor_known_ = true;
  cursor_row_ = row;
  cursor_column_ = column;
}

void CellWriter::Update(const CellGrid& wanted, CellGrid& shown, std::string& out) {
  for (int row = 0; row < wanted.rows; ++row) {
    for (int column = 0; column < wanted.columns; ++column) {
      const TerminalCell& cell = wanted.At(row, column);
      TerminalCell& old = shown.At(row, column);
      if (cell == old) continue;
      MoveTo(row, column, out);
      SetPen(PenOf(cell), out);
      // Control characters would move the cursor: they show as blanks.
      AppendUtf8(cell.character < 0x20 || cell.character == 0x7F ? U' ' : cell.character, out);
      old = cell;
      // The terminal advances by one after a character, except after the last column, where the
      // next change gets a full position.
      if (column + 1 < wanted.columns) {
        cursor_column_ = column + 1;
      } else {
        cursor_known_ = false;
      }
    }
  }
}

}  // namespace glimpt

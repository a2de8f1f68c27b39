// Turns the cells the terminal shows into the cells wanted with as few
// bytes as it can: only cells that differ, the cursor moved only where the
// next change is not where the last one left it, colours set only where
// they change. The terminal is expected to have automatic margins off
// (the writer never relies on wrapping, and never knows where the cursor
// is after the last column).
#pragma once

#include <string>

#include "terminal/cell_grid.h"
#include "terminal/terminal_colours.h"

namespace glimpt {

class CellWriter {
 public:
  explicit CellWriter(ColourDepth depth) : depth_(depth) {}

  // Appends to out the bytes that turn shown into wanted (of the same
  // size) and makes shown so.
  void Update(const CellGrid& wanted, CellGrid& shown, std::string& out);
  // After anything else was written to the terminal: the cursor and the
  // colours it has are no longer known.
  void Forget();

 private:
  // A colour as the terminal is told it: 0xRRGGBB, or a palette index.
  struct Pen {
    bool plain = true;
    uint32_t foreground = 0;
    uint32_t background = 0;
    bool underline = false;
    bool operator==(const Pen&) const = default;
  };
  Pen PenOf(const TerminalCell& cell) const;
  void AppendColour(uint32_t colour, bool background, std::string& out) const;
  void SetPen(const Pen& pen, std::string& out);
  void MoveTo(int row, int column, std::string& out);

  ColourDepth depth_;
  bool pen_known_ = false;
  Pen pen_;
  bool cursor_known_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
};

// The UTF-8 bytes of a character.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace glimpt

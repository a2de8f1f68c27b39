/*
 * Draws the menu box from a fixed table of positioned text rows. The table is written in UTF-8,
 * converted to code page 437 on the first draw and kept for later ones, so a redraw only clears
 * the screen, sets the colour and prints row by row.
 */
#include "shell/main_menu.h"

#include <string>
#include <vector>

#include "display/cp437.h"

namespace glimpt {

namespace {

// One piece of text and the screen position handed to Locate for it. While the table is being
// built, the same type also holds rows whose text is still UTF-8.
struct MenuRow {
  int row;
  int column;
  std::string text;  // code page 437
};

const std::vector<MenuRow>& MenuRows() {
  // The lambda runs once, on the first call; the static vector keeps the returned reference valid
  // afterwards.
  static const std::vector<MenuRow> rows = [] {
    // The frame is 56 cells wide: two borders and 54 spaces, so from column 13 it ends at 68 and
    // the shadow falls on 69.
    const std::string blank_row = "║" + std::string(54, ' ') + "║▒";
    std::string shadow;
    // The shade character takes several bytes in UTF-8, so it is appended as a string, 56 times;
    // starting at column 14, the bottom shadow also ends at 69.
    for (int i = 0; i < 56; ++i) shadow += "▒";
    const std::vector<MenuRow> utf8 = {
        {2, 13, "╔══════════════════════════════════════════════════════╗"},
        {3, 13, "║            Glimpt 10 Screen Saver Program            ║▒"},
        {4, 13, "║      Press a Function Key for the Saver you Like:    ║▒"},
        {5, 13, blank_row},
        {6, 13, "║   [F1]....................3-D Pillars (VGA Screen)   ║▒"},
        {7, 13, "║   [F2].........Floating Pyramid (EGA, VGA Screens)   ║▒"},
        {8, 13, "║   [F3]................Night Moon (VGA Screen Only)   ║▒"},
        {9, 13, "║   [F4]............Crazy Circles (EGA, VGA Screens)   ║▒"},
        {10, 13, "║   [F5].............Time Display (EGA, VGA Screens)   ║▒"},
        {11, 13, "║   [F6].............Trigonometry (EGA, VGA Screens)   ║▒"},
        {12, 13, "║   [F7].............Pixels 'R' Us (VGA Screen Only)   ║▒"},
        {13, 13, "║   [F8]............Moving Targets (EGA, VGA Screen)   ║▒"},
        {14, 13, "║   [F9].................16 Color Prism (VGA Screen)   ║▒"},
        {15, 13, "║   [F10].................Palette Prism (VGA Screen)   ║▒"},
        {16, 13, blank_row},
        {17, 13, "║   [F11]..........Set Time Delay and Prism Patterns   ║▒"},
        {18, 13, "╟──────────────────────────────────────────────────────╢▒"},
        {19, 13, "║  ** Note:  Choose The Proper Screen Mode For The **  ║▒"},
        {20, 13, "║  ** Monitor You Have, To Prevent Computer Error! **  ║▒"},
        {21, 13, "║  [Any Key Exits Each Saver]         [Enter] to Quit  ║▒"},
        {22, 13, "╚══════════════════════════════════════════════════════╝▒"},
        {23, 14, shadow},
    };
    std::vector<MenuRow> cp437;
    // Widths are right only after this step, when each character is a single byte.
    for (const MenuRow& r : utf8) cp437.push_back({r.row, r.column, Cp437FromUtf8(r.text)});
    return cp437;
  }();
  return rows;
}

}  // namespace

void DrawMainMenu(Machine& m) {
  m.ClearScreen();
  m.SetColor(3);
  for (const MenuRow& r : MenuRows()) {
    // Each row is placed explicitly, so none depends on where the previous print left the cursor.
    m.Locate(r.row, r.column);
    m.PrintText(r.text, true);
  }
}

}  // namespace glimpt

#include "shell/settings_screen.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "display/cp437.h"
#include "shell/settings_file.h"

namespace glimpt {

namespace {

void DrawSettingsBox(Machine& m) {
  static const std::vector<std::string> kBox = [] {
    std::string shadow;
    for (int i = 0; i < 43; ++i) shadow += "▒";
    const std::vector<std::string> utf8 = {
        "╔═════════════════════════════════════════╗",
        "║          Screen Saver Program           ║▒",
        "║  Delay, Color Speed, Interval Selector  ║▒",
        "║                                         ║▒",
        "║   Currently selected values are shown   ║▒",
        "║  below. Press key shown to change the   ║▒",
        "║  settings. Note the limits on values:   ║▒",
        "║  > Range of Delay Value is 1 to 30000.  ║▒",
        "║  > Range of Color Speed: 1 to 479.      ║▒",
        "║  > Range of Color Interval is 1 to 479. ║▒",
        "║       *** Press Enter To Exit ***       ║▒",
        "╚═════════════════════════════════════════╝▒",
        shadow,
    };
    std::vector<std::string> cp437;
    for (const std::string& row : utf8) cp437.push_back(Cp437FromUtf8(row));
    return cp437;
  }();
  m.ClearScreen();
  m.SetColor(3);
  for (size_t i = 0; i < kBox.size(); ++i) {
    m.Locate(2 + static_cast<int>(i), i + 1 == kBox.size() ? 21 : 20);
    m.PrintText(kBox[i], true);
  }
}

// A number as the period PRINT writes it: a blank for the sign of a
// positive number, and one blank after.
std::string NumberText(int16_t value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

// One value row. The rest of the row is blanked too, so that a shorter
// number leaves no digits of the longer one behind.
void ShowValue(Machine& m, int row, const std::string& label, int16_t value) {
  constexpr int kColumn = 23;
  m.Locate(row, kColumn);
  m.PrintText(label);
  std::string number = NumberText(value);
  const size_t room = static_cast<size_t>(80 - kColumn + 1) - label.size();
  if (number.size() < room) number.append(room - number.size(), ' ');
  m.PrintText(number, true);
}

void ShowValues(Machine& m, int16_t delay, int16_t color_interval, int16_t color_speed) {
  ShowValue(m, 16, "A) Current Delay Value is set to: ", delay);
  ShowValue(m, 17, "B) Current Color Speed is set to: ", color_speed);
  ShowValue(m, 18, "C) Current Color Interval is set to: ", color_interval);
}

int16_t Magnitude(int16_t v) {
  // -32768 has no positive 16-bit counterpart and stays negative.
  if (v == INT16_MIN) return v;
  return static_cast<int16_t>(v < 0 ? -v : v);
}

// True when the rows where replies are typed (20 to 25) hold only blanks.
bool InputRowsBlank(const Machine& m) {
  const Display& d = m.display();
  for (int row = 19; row < 25 && row < d.text_rows(); ++row) {
    for (int column = 0; column < d.text_columns(); ++column) {
      if (d.Cell(row, column).code != ' ' && d.Cell(row, column).code != 0) return false;
    }
  }
  return true;
}

// Reads a new value for v until it lies in 1..upper_bound. Typing happens in
// a text window from row 20 down, so that the replies and "Redo from start"
// lines never scroll the box away.
void EditValue(Machine& m, int16_t& v, const char* prompt, int16_t upper_bound, const char* message) {
  m.SetTextWindow(20, 25);
  m.Locate(20, 28);
  v = Magnitude(m.ReadNumber(prompt));
  while (v < 1 || v > upper_bound) {
    m.Locate(21, 28);
    v = Magnitude(m.ReadNumber(message));
  }
  // Replies that were not numbers leave "Redo from start" lines below row 21.
  const bool redo_lines = m.display().cursor_row() > 22;
  const std::string blanks(59, ' ');
  for (int row : {20, 21}) {
    m.Locate(row, 20);
    m.PrintText(blanks, true);
  }
  // A long reply wraps past the blanked columns: clear whatever it left.
  if (redo_lines || !InputRowsBlank(m)) {
    const std::string whole_row(80, ' ');
    for (int row = 20; row <= 25; ++row) {
      m.Locate(row, 1);
      m.PrintText(whole_row);
    }
  }
  m.SetTextWindow(1, 25);
}

}  // namespace

void SettingsScreen(Machine& m, int16_t& delay, int16_t& color_interval, int16_t& color_speed,
                    const std::filesystem::path& settings_file) {
  m.RunScreen([&] {
    DrawSettingsBox(m);
    for (;;) {
      ShowValues(m, delay, color_interval, color_speed);
      std::string key;
      while (key.empty()) {
        key = m.PollKeyOrIdle();
        // A handler that ran on top of this screen left the menu there.
        if (m.TakeRedrawRequest()) {
          DrawSettingsBox(m);
          ShowValues(m, delay, color_interval, color_speed);
        }
      }
      const char choice = key.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))) : 0;
      if (choice == 'A') {
        EditValue(m, delay, "Enter New Delay Value: ", 30000, "Value Must be between 1 and 30000");
      } else if (choice == 'B') {
        EditValue(m, color_speed, "Enter New Color Speed: ", 479, "Value Must be between 1 and 479");
      } else if (choice == 'C') {
        EditValue(m, color_interval, "Enter New Color Interval: ", 479, "Value Must be between 1 and 479");
      } else if (choice == '\r') {
        SaveSettings(m, delay, color_interval, color_speed, settings_file);
        return;
      }
      if (m.TakeRedrawRequest()) DrawSettingsBox(m);
    }
  });
}

}  // namespace glimpt

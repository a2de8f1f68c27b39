// --help, made from the option table: a door's options in groups, one
// line each, and the key scripts, in plain words.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/program_facts.h"

namespace glimpt {

namespace {

constexpr size_t kWidth = 79;
// Where an option's help text begins and where its further lines are indented to.
constexpr size_t kHelpColumn = 22;

struct GroupTitle {
  HelpGroup group;
  std::string_view title;
};

// The groups are printed in this order. HelpText walks this table and not the enum, so an option
// whose group has no row here does not appear in the help.
constexpr GroupTitle kGroupTitles[] = {
    {HelpGroup::Running, "Running"},
    {HelpGroup::Window, "The window"},
    {HelpGroup::Terminal,
     "In a terminal (there Alt+1 ... Alt+0 also give F1 ... F10 and Alt+S gives F11, for terminals that keep "
     "those keys for themselves)"},
    {HelpGroup::ScreenSaver, "Screen saver (xscreensaver's -root, -window-id ID, -window and -fps work too)"},
    {HelpGroup::Headless, "Headless runs and recordings"},
    {HelpGroup::Settings, "Settings (the settings file keeps its own unless the settings screen saves)"},
};

// A line of the key scripts' part, and the doors it is true for.
struct ScriptLine {
  std::string_view token;
  std::string_view meaning;
  Doors doors = kNativeDoors;
};

// The longest token, "Shift+F3  Ctrl+F3  Alt+x", is 24 characters; with the two blanks HelpText
// puts before it that makes 26, which just leaves the two blanks Columns wants before column 28.
constexpr size_t kMeaningColumn = 28;

constexpr ScriptLine kKeyScriptLines[] = {
    {"Shift+F3  Ctrl+F3  Alt+x", "the key with Shift, Ctrl or Alt held down"},
    {"\"250\"", "type these characters one after another"},
    {"wait:2s  wait:250ms", "let the program run 2 seconds, 250 milliseconds"},
    {"wait:10f", "let it run 10 frames (a frame is 1/70 of a second)"},
    {"shot:FILE.png", "save a picture of the screen"},
    {"text:FILE.txt", "save the text on the screen"},
    {"record:FILE.webp", "record from here on (or FILE.gif) ...", static_cast<Doors>(Door::Linux)},
    {"record:stop", "... to here", static_cast<Doors>(Door::Linux)},
    {"quit", "end the program"},
};

// Declared ahead because Columns, which stands before the definition, calls it.
std::string Wrapped(std::string first, std::string_view text, size_t indent);

// left, padded to column (or, when longer, two blanks after it), then
// text wrapped below it at that column.
std::string Columns(std::string left, std::string_view text, size_t column) {
  // With column 22, a left part of up to 20 characters is padded to 22. "  --terminal-graphics
  // KIND" has 26, so its text starts at column 28 on the same line, while the lines wrapped below
  // it still start at 22.
  if (left.size() + 2 > column) {
    left += "  ";
  } else {
    left.append(column - left.size(), ' ');
  }
  return Wrapped(std::move(left), text, column);
}

// text wrapped at kWidth, its first line after first (already indent wide),
// the others indented by indent.
std::string Wrapped(std::string first, std::string_view text, size_t indent) {
  std::string out = std::move(first);
  // The column on the last line of first (a long option's line ends before its text).
  size_t column = out.size() - (out.rfind('\n') + 1);
  // True at first because first brings its own spacing: the first word follows it directly and is
  // not moved to a new line, even when it does not fit.
  bool line_start = true;
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    // Drops just one blank. A second blank in a row yields an empty word, which puts the blank
    // back, so double blanks survive within a line.
    text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    // The 1 is the blank before the word. At column 70 a word of 8 letters ends at 79 and stays,
    // one of 9 moves down. A word wider than the room after the indent is not broken and runs past
    // the width.
    if (!line_start && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      line_start = true;
    }
    if (!line_start) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_start = false;
  }
  // The newline is part of the result, so callers join wrapped pieces without adding one.
  return out + '\n';
}

std::string OptionLine(const OptionSpec& option) {
  std::string left = "  ";
  if (!option.short_name.empty()) left += std::string(option.short_name) + ", ";
  left += "--" + std::string(option.name);
  if (option.kind != ValueKind::Switch) left += " " + std::string(option.value_name);
  std::string help(option.help);
  // Only the first {range} is replaced, and 7 is its length. The row's own limits fill it, so for
  // scale the help reads "1 to 8" and cannot drift from what the reader accepts.
  if (const size_t at = help.find("{range}"); at != std::string::npos) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", option.low, option.high);
    help.replace(at, 7, range);
  }
  return Columns(std::move(left), help, kHelpColumn);
}

}  // namespace

std::string HelpText(Door door) {
  if (door == Door::Web) return {};  // the page's parameters are in the README
  std::string text = std::string("Usage: ") + kProgramName + " [OPTION]...\n";
  const std::string settings =
      door == Door::Linux ? "The settings are the SAVEDELA.Y of the current directory, else that of "
                            "~/.config/glimpt10, which an installed program copies from its shipped one the first time."
                          : "The settings are the SAVEDELA.Y of the current folder, else that of %APPDATA%\\Glimpt10, "
                            "copied there from the one beside the program the first time.";
  text += Wrapped({},
                  "Ten animated screen-saver effects for EGA and VGA displays, as a DOS program of their day showed "
                  "them. Without options it shows its menu in a window: F1 to F10 start an effect and any key ends "
                  "it, F11 opens the settings screen, Enter quits. " +
                      settings,
                  0);
  // Within a group the options keep the order of the option table.
  for (const GroupTitle& group : kGroupTitles) {
    std::string lines;
    for (const OptionSpec& option : OptionTable()) {
      if (option.group == group.group && Offers(option.doors, door)) lines += OptionLine(option);
    }
    // A group with no option for this door loses its title too: the terminal and screen saver
    // groups hold only Linux options, so the Windows help shows neither.
    if (!lines.empty()) text += "\n" + Wrapped({}, std::string(group.title) + ":", 0) + lines;
  }
  text += "\nKey scripts (--keys, --keys-file) are steps separated by blanks, taken in turn:\n";
  text += Wrapped("  ",
                  "F1 ... F12, Enter, Esc, Tab, Backspace, Space, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, "
                  "Del, or one character such as a or 5: press that key",
                  4);
  for (const ScriptLine& line : kKeyScriptLines) {
    if (Offers(line.doors, door)) text += Columns("  " + std::string(line.token), line.meaning, kMeaningColumn);
  }
  text += "For example:\n";
  text += std::string("  ") + kProgramName + " --headless --keys \"wait:1s F9 wait:5s shot:prism.png Esc quit\"\n";
  // The numbers come from the same constants RunCommandLine returns, so the text follows a change
  // to them.
  text += "\nExit status: " + std::to_string(kExitSuccess) + " when it ends normally, " + std::to_string(kExitFailure) +
          " after a failure, " + std::to_string(kExitUsage) + " for a bad option.\n";
  text += door == Door::Linux ? "More in the manual: man glimpt10.\n"
                              : "glimpt10.scr is the same program as a Windows screen saver.\n";
  return text;
}

}  // namespace glimpt

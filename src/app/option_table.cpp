/*
 * Holds the one table that the command line, the help and the error messages are all made from,
 * and reads a value by its row's kind. FindOption picks the row, ReadOptionValue checks the text
 * and fills an OptionValue, and the row's apply copies the field it needs into RunOptions. A new
 * option of an existing kind therefore needs just a row, plus a pair in the exclusions or
 * requirements if it depends on others. Refusals are thrown as UsageError with the wording of
 * ExpectedValue.
 */
#include "app/option_table.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/value_readers.h"
#include "machine/time_of_day.h"
#include "runner/frame_recorder.h"
#include "shell/settings_file.h"

namespace glimpt {

namespace {

// Door values are cast to Doors so that a single door can stand where a row expects a set of them.
constexpr Doors kLinux = static_cast<Doors>(Door::Linux);
constexpr Doors kWeb = static_cast<Doors>(Door::Web);

using V = const OptionValue&;

// In help texts, {range} stands for the row's "low to high".
constexpr OptionSpec kOptions[] = {
    // --- Running ---
    {.name = "effect", .kind = ValueKind::EffectKey, .value_name = "KEY", .group = HelpGroup::Running,
     .help = "run one effect, F1 to F10, without the menu",
     .apply = [](RunOptions& o, V v) { o.effect_key = static_cast<int>(v.whole); }},
    {.name = "cycle", .kind = ValueKind::Decimal, .low = 0.01, .high = 1440, .words = "minutes",
     .examples = "2 or 0.5", .value_name = "MINUTES", .group = HelpGroup::Running,
     .help = "show the effects in turn, MINUTES each ({range})",
     .apply = [](RunOptions& o, V v) { o.cycle_minutes = v.number; }},
    {.name = "speed", .kind = ValueKind::Speed, .low = 0.01, .high = 1000, .words = "a factor",
     .examples = "1, 2.5 or 0.5", .value_name = "FACTOR", .group = HelpGroup::Running,
     .help = "speed, as a multiple of a 386 PC's ({range}), or max",
     .apply =
         [](RunOptions& o, V v) {
           o.speed = v.number;
           // ReadOptionValue clears on for "max" alone, so here it tells a paced run from one that
           // runs as fast as it can.
           o.paced = v.on;
         }},
    {.name = "clock", .kind = ValueKind::Clock, .value_name = "TIME", .group = HelpGroup::Running,
     .help = "start at TIME: HH:MM:SS or HH:MM:SS.hh (headless: noon)",
     .apply = [](RunOptions& o, V v) { o.clock_start_hundredths = v.whole; }},
    {.name = "help", .group = HelpGroup::Running, .help = "show this help", .doors = kNativeDoors,
     .apply = [](RunOptions& o, V v) { o.help = v.on; }, .short_name = "-h"},
    {.name = "version", .group = HelpGroup::Running, .help = "show the version", .doors = kNativeDoors,
     .apply = [](RunOptions& o, V v) { o.version = v.on; }},

    // --- The window ---
    {.name = "fullscreen", .group = HelpGroup::Window,
     .help = "open the window full screen (Alt+Enter switches)", .doors = kNativeDoors,
     .apply = [](RunOptions& o, V v) { o.fullscreen = v.on; }},
    {.name = "scale", .kind = ValueKind::Whole, .low = 1, .high = 8, .value_name = "N", .group = HelpGroup::Window,
     .help = "open the window at N times 640 x 480 ({range})", .doors = kNativeDoors,
     .apply = [](RunOptions& o, V v) { o.scale = static_cast<int>(v.whole); }},
    // The words in the order of RunOptions::Renderer.
    {.name = "renderer", .kind = ValueKind::Choice, .words = "auto software gpu", .value_name = "KIND",
     .group = HelpGroup::Window,
     .help = "scale the picture by software, gpu or auto (the default)",
     .doors = kLinux,
     .apply = [](RunOptions& o, V v) { o.renderer = static_cast<RunOptions::Renderer>(v.whole); }},
    {.name = "fps", .group = HelpGroup::Window, .help = "show the frames drawn per second in a corner",
     .doors = kLinux, .apply = [](RunOptions& o, V v) { o.fps = v.on; }},

    // --- In a terminal ---
    {.name = "terminal", .group = HelpGroup::Terminal,
     .help = "run in this terminal: the menu as text, the effects as pictures", .doors = kLinux,
     .apply = [](RunOptions& o, V v) { o.terminal = v.on; }},
    // The words in the order of RunOptions::TerminalGraphics.
    {.name = "terminal-graphics", .kind = ValueKind::Choice, .words = "auto kitty sixel symbols",
     .value_name = "KIND", .group = HelpGroup::Terminal,
     .help = "the pictures as kitty, sixel or symbols (Unicode blocks), or auto (the default: what the terminal "
             "supports)",
     .doors = kLinux,
     .apply =
         [](RunOptions& o, V v) { o.terminal_graphics = static_cast<RunOptions::TerminalGraphics>(v.whole); }},

    // --- Screen saver ---
    {.name = "root", .group = HelpGroup::ScreenSaver,
     .help = "draw into $XSCREENSAVER_WINDOW, else the whole screen",
     .doors = kLinux, .apply = [](RunOptions& o, V v) { o.root = v.on; }},
    {.name = "window-id", .kind = ValueKind::Text, .value_name = "ID", .group = HelpGroup::ScreenSaver,
     .help = "draw into the X window ID (0x... or decimal)", .doors = kLinux,
     .apply = [](RunOptions& o, V v) { o.window_id = v.text; }},
    {.name = "window", .group = HelpGroup::ScreenSaver,
     .help = "draw into a window of its own (the default)", .doors = kLinux,
     .apply = [](RunOptions& o, V v) { o.own_window = v.on; }},

    // --- Headless runs and recordings ---
    {.name = "headless", .group = HelpGroup::Headless,
     .help = "no window, no waiting, keys from a key script only",
     .doors = kNativeDoors, .apply = [](RunOptions& o, V v) { o.headless = v.on; }},
    {.name = "keys", .kind = ValueKind::Text, .value_name = "SCRIPT", .group = HelpGroup::Headless,
     .help = "press keys as SCRIPT says (see Key scripts below)",
     .apply = [](RunOptions& o, V v) { o.keys = v.text; }},
    {.name = "keys-file", .kind = ValueKind::FileName, .value_name = "FILE", .group = HelpGroup::Headless,
     .help = "the same, with the key script read from FILE", .doors = kNativeDoors,
     .apply = [](RunOptions& o, V v) { o.keys_file = v.text; }},
    {.name = "trace", .kind = ValueKind::FileName, .value_name = "FILE", .group = HelpGroup::Headless,
     .help = "write each step of the program (draw, wait, key) to FILE",
     .doors = kNativeDoors, .apply = [](RunOptions& o, V v) { o.trace_file = v.text; }},
    {.name = "record", .kind = ValueKind::Recording, .value_name = "FILE", .group = HelpGroup::Headless,
     .help = "record the run as an animated FILE.webp or FILE.gif",
     .doors = kLinux, .apply = [](RunOptions& o, V v) { o.record_file = v.text; }},

    // --- Settings ---
    {.name = "settings-dir", .kind = ValueKind::Directory, .value_name = "DIR", .group = HelpGroup::Settings,
     .help = "read and save the settings file SAVEDELA.Y in DIR only",
     .doors = kNativeDoors, .apply = [](RunOptions& o, V v) { o.settings_dir = v.text; }},
    {.name = "delay", .kind = ValueKind::Whole, .low = 1, .high = 30000, .value_name = "N",
     .group = HelpGroup::Settings, .help = "the pauses' length, Delay, for this run ({range})",
     .apply = [](RunOptions& o, V v) { o.overrides.Delay = static_cast<int16_t>(v.whole); }},
    {.name = "color-interval", .kind = ValueKind::Whole, .low = 1, .high = 479, .value_name = "N",
     .group = HelpGroup::Settings, .help = "the prisms' ColorInterval for this run ({range})",
     .apply = [](RunOptions& o, V v) { o.overrides.ColorInterval = static_cast<int16_t>(v.whole); }},
    {.name = "color-speed", .kind = ValueKind::Whole, .low = 1, .high = 479, .value_name = "N",
     .group = HelpGroup::Settings, .help = "16 Color Prism's ColorSpeed for this run ({range})",
     .apply = [](RunOptions& o, V v) { o.overrides.ColorSpeed = static_cast<int16_t>(v.whole); }},

    // --- The page's own ---
    {.name = "trace", .group = HelpGroup::Headless, .help = "show the trace in the page", .doors = kWeb,
     .apply = [](RunOptions& o, V v) { o.publish_trace = v.on; }},
    {.name = "check-canvas", .group = HelpGroup::Headless,
     .help = "compare every picture the canvas shows with one drawn afresh (for the tests; slow)", .doors = kWeb,
     .apply = [](RunOptions& o, V v) { o.check_canvas = v.on; }},
};

// The saver's window is the screen saver's to size, and a headless run has
// none; a run in a terminal has no window at all.
constexpr OptionExclusion kExclusions[] = {
    {"keys", "keys-file"},       {"root", "headless"},       {"root", "fullscreen"},
    {"root", "scale"},           {"window-id", "headless"},  {"window-id", "fullscreen"},
    {"window-id", "scale"},      {"fps", "headless"},        {"terminal", "headless"},
    {"terminal", "fullscreen"},  {"terminal", "scale"},      {"terminal", "renderer"},
    {"terminal", "fps"},         {"terminal", "root"},       {"terminal", "window-id"},
};

// Each pair reads as option, then the option it needs. OptionReader::Finish checks one direction
// only: --terminal may stand without --terminal-graphics.
constexpr OptionRequirement kRequirements[] = {
    {"terminal-graphics", "terminal"},
};

// %g leaves out trailing zeros, so limits stored as double print as 0.01, 8 or 30000. It keeps six
// significant digits; a limit of 1000000 would print as 1e+06.
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Does not return, so ReadOptionValue can use an optional's value right after the check that calls
// it. For --scale=9 the message is "--scale: expected a whole number from 1 to 8; got '9'".
[[noreturn]] void Refuse(const OptionSpec& option, std::string_view text) {
  throw UsageError("--" + std::string(option.name) + ": expected " + ExpectedValue(option) + "; got '" +
                   std::string(text) + "'");
}

// A directory that exists and can be searched; the message gives the
// system's own words and the path.
void CheckDirectory(const OptionSpec& option, const std::string& text) {
  if (text.empty()) return;  // the current directory, and no other
  const std::filesystem::path dir = PathOfUtf8(text);
  std::error_code ec;
  // The overload with an error code reports trouble in ec instead of throwing, so a bad path ends
  // in the UsageError below and not in a filesystem exception.
  const std::filesystem::file_status status = std::filesystem::status(dir, ec);
  // Set only when the system had no complaint of its own, so that its more exact reason, such as a
  // denied permission, is kept for the message.
  if (!ec && !std::filesystem::is_directory(status)) ec = std::make_error_code(std::errc::not_a_directory);
  if (!ec) {
    // A file in a directory that cannot be searched cannot even be looked at.
    (void)std::filesystem::status(dir / kSettingsFileName, ec);
    // A directory that has no settings file yet is accepted. Any other error stays in ec and
    // refuses the option.
    if (ec == std::errc::no_such_file_or_directory) ec.clear();
  }
  if (ec) throw UsageError("--" + std::string(option.name) + " " + text + ": " + ec.message());
}

// The position of text among the blank-separated words, counted from 0: "gpu" in "auto software
// gpu" gives 2. The match is exact, so "GPU" or "soft" gives nullopt. The rows cast the position
// straight to an enum, so moving a word changes its meaning.
std::optional<int64_t> ChoiceIndex(std::string_view words, std::string_view text) {
  int64_t index = 0;
  while (!words.empty()) {
    const size_t blank = words.find(' ');
    // For the last word blank is npos, and substr then takes all that is left.
    if (words.substr(0, blank) == text) return index;
    words = blank == std::string_view::npos ? std::string_view{} : words.substr(blank + 1);
    ++index;
  }
  return std::nullopt;
}

}  // namespace

// These three hand out views of constant arrays that last as long as the program, so callers may
// keep pointers to rows and views of their names.
std::span<const OptionSpec> OptionTable() { return kOptions; }
std::span<const OptionExclusion> OptionExclusions() { return kExclusions; }
std::span<const OptionRequirement> OptionRequirements() { return kRequirements; }

// Takes the name without its dashes. The door is part of the match because a name can have two
// rows: "trace" takes a file name in the native programs but is a switch in the page, and a search
// by name alone would stop at the first.
const OptionSpec* FindOption(std::string_view name, Door door) {
  for (const OptionSpec& option : kOptions) {
    if (option.name == name && Offers(option.doors, door)) return &option;
  }
  return nullptr;
}

// Serves the error message only: it lets ReadCommandLine tell an option that belongs to another
// door, such as --record given to the Windows program, from a misspelt one.
bool IsOptionOfAnyDoor(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    if (option.name == name) return true;
  }
  return false;
}

// Completes the phrase "expected ...", both for a bad value and for one missing at the end of the
// command line. For cycle it gives "minutes from 0.01 to 1440 such as 2 or 0.5", put together from
// the row's words, limits and examples.
std::string ExpectedValue(const OptionSpec& option) {
  // Built for every kind but used just by Whole, Decimal and Speed; the other kinds do not look at
  // low and high here.
  const std::string range = "from " + NumberText(option.low) + " to " + NumberText(option.high);
  switch (option.kind) {
    case ValueKind::Switch:
      return "1 or 0";
    case ValueKind::Text:
      return "a text";
    case ValueKind::FileName:
      return "a file name";
    case ValueKind::Recording:
      return "a name ending in .webp or .gif";
    case ValueKind::Directory:
      return "a directory";
    case ValueKind::Whole:
      return "a whole number " + range;
    case ValueKind::Decimal:
      return std::string(option.words) + " " + range + " such as " + std::string(option.examples);
    case ValueKind::Speed:
      return std::string(option.words) + " " + range + " such as " + std::string(option.examples) + ", or max";
    case ValueKind::EffectKey:
      return "F1 ... F10";
    case ValueKind::Clock:
      return "HH:MM:SS or HH:MM:SS.hh (24-hour)";
    case ValueKind::Choice: {
      // "auto software gpu" as "auto, software or gpu"
      std::vector<std::string_view> choices;
      for (std::string_view words = option.words; !words.empty();) {
        const size_t blank = words.find(' ');
        choices.push_back(words.substr(0, blank));
        words = blank == std::string_view::npos ? std::string_view{} : words.substr(blank + 1);
      }
      std::string text;
      for (size_t i = 0; i < choices.size(); ++i) {
        // The separator goes before each word but the first, and the last one gets " or ". With
        // four choices, i = 1 and 2 add a comma and i = 3 adds " or ": "auto, kitty, sixel or
        // symbols".
        if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
        text += choices[i];
      }
      return text;
    }
  }
  // Reached only by a kind without a case above. With no default in the switch, a compiler that
  // warns about unhandled enumerators can point out a newly added kind.
  return {};
}

// Which field is filled depends on the kind: on for switches, number for decimals and speeds,
// whole for whole numbers, keys, clock times and choices. The text itself is kept for each kind. A
// row's apply must read the field that belongs to its kind, since the others keep their defaults.
OptionValue ReadOptionValue(const OptionSpec& option, std::string_view text) {
  OptionValue value;
  value.text = std::string(text);
  switch (option.kind) {
    case ValueKind::Switch: {
      const std::optional<bool> on = SwitchOf(text);
      if (!on) Refuse(option, text);
      value.on = *on;
      break;
    }
    // Any text passes, even an empty one, so --keys= is accepted here while --trace= is refused as
    // an empty file name.
    case ValueKind::Text:
      break;
    case ValueKind::FileName:
      if (text.empty()) Refuse(option, text);
      break;
    case ValueKind::Recording:
      if (!IsRecordingName(text)) Refuse(option, text);
      break;
    case ValueKind::Directory:
      // Throws its own message with the system's reason, not the "expected ..." wording of Refuse.
      CheckDirectory(option, value.text);
      break;
    case ValueKind::Whole: {
      // The limits are doubles in the table and are cut to int here, so a row of this kind needs
      // whole limits. They also guard the narrowing in apply: Delay goes up to 30000 and the two
      // colour settings to 479, which fit in int16_t.
      const std::optional<int> n = WholeNumberIn(text, static_cast<int>(option.low), static_cast<int>(option.high));
      if (!n) Refuse(option, text);
      value.whole = *n;
      break;
    }
    case ValueKind::Speed:
      // Compared exactly, so "MAX" goes on to be read as a number. The 1.0 gives number a defined
      // value, as apply copies both fields.
      if (text == "max") {
        value.number = 1.0;
        value.on = false;
        break;
      }
      // A speed other than max is a plain decimal within the row's limits, so it shares the
      // reading below and leaves on at its default.
      [[fallthrough]];
    case ValueKind::Decimal: {
      const std::optional<double> x = DecimalIn(text, option.low, option.high);
      if (!x) Refuse(option, text);
      value.number = *x;
      break;
    }
    case ValueKind::EffectKey: {
      const std::optional<int> key = EffectKeyOf(text);
      if (!key) Refuse(option, text);
      value.whole = *key;
      break;
    }
    case ValueKind::Clock: {
      const std::optional<int64_t> hundredths = ParseClockText(text);
      if (!hundredths) Refuse(option, text);
      value.whole = *hundredths;
      break;
    }
    case ValueKind::Choice: {
      // ReadOptionValue looks the word up in the same list that ExpectedValue prints, so the
      // choices named in a refusal are the ones accepted.
      const std::optional<int64_t> index = ChoiceIndex(option.words, text);
      if (!index) Refuse(option, text);
      value.whole = *index;
      break;
    }
  }
  return value;
}

}  // namespace glimpt

// The option table and the command line read through it: the values each
// kind takes and refuses (with the messages every door prints), the
// command line's syntax, the exclusions, the doors' own options, --help,
// and what the options make of the shell's and the machine's options.
#include "app/option_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_facts.h"
#include "app/run_options.h"
#include "shell/settings_file.h"
#include "test_support.h"

namespace glimpt {
namespace {

// Stands for a command line that should be taken. A refusal throws UsageError, which nothing here
// catches, so a wrongly refused line fails the calling test by its exception rather than by a
// comparison.
RunOptions Read(std::vector<std::string> arguments, Door door = Door::Linux) {
  return ReadCommandLine(door, arguments);
}

// The message of a refused command line; "" when it was taken.
std::string RefusalOf(std::vector<std::string> arguments, Door door = Door::Linux) {
  // Only UsageError is turned into text; any other exception goes on to the test and fails it.
  // Since "" means taken, tests of a refusal compare with the message or a part of it.
  try {
    ReadCommandLine(door, arguments);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "";
}

// Each row holds the message up to the opening quote, and the loop adds the value and the closing
// quote. The row --scale 9 thus expects "--scale: expected a whole number from 1 to 8; got '9'".
TEST(OptionValues, BadValuesAreRefusedWithTheMessageOfTheirOption) {
  const std::string speed = "--speed: expected a factor from 0.01 to 1000 such as 1, 2.5 or 0.5, or max; got '";
  const std::string cycle = "--cycle: expected minutes from 0.01 to 1440 such as 2 or 0.5; got '";
  const std::string scale = "--scale: expected a whole number from 1 to 8; got '";
  const std::string delay = "--delay: expected a whole number from 1 to 30000; got '";
  const std::string effect = "--effect: expected F1 ... F10; got '";
  const std::string clock = "--clock: expected HH:MM:SS or HH:MM:SS.hh (24-hour); got '";
  const struct {
    const char* option;
    const char* value;
    // A std::string and not a const char*, because the loop joins it to value with +, which two
    // plain pointers do not allow.
    std::string message_start;
  } cases[] = {
      // No hexadecimal, octal, nan, inf, signs or blanks; the ranges hold.
      {"--speed", "5000", speed},     {"--speed", "0.001", speed},   {"--speed", "nan", speed},
      {"--speed", "inf", speed},      {"--speed", "0x10", speed},    {"--speed", "1e-300", speed},
      {"--speed", " 1", speed},       {"--speed", "1 ", speed},      {"--speed", "+1", speed},
      {"--speed", "", speed},         {"--speed", "fast", speed},    {"--speed", "-2", speed},
      {"--cycle", "nan", cycle},      {"--cycle", "0x10", cycle},    {"--cycle", "0x1p2", cycle},
      {"--cycle", "-1", cycle},       {"--cycle", "0", cycle},       {"--cycle", "1441", cycle},
      {"--cycle", "1e400", cycle},    {"--cycle", ".", cycle},       {"--cycle", "2e", cycle},
      {"--scale", "010", scale},      {"--scale", "0x2", scale},     {"--scale", "9", scale},
      {"--scale", "0", scale},        {"--scale", "-1", scale},      {"--delay", "1.5", delay},
      {"--delay", "1e3", delay},      {"--delay", "30001", delay},   {"--delay", "99999999999", delay},
      {"--effect", "F11", effect},    {"--effect", "F0", effect},    {"--effect", "F01", effect},
      {"--effect", "3", effect},      {"--effect", "F-1", effect},   {"--effect", "", effect},
      {"--clock", "24:00:00", clock}, {"--clock", "12:00", clock},   {"--clock", "", clock},
      {"--renderer", "opengl", "--renderer: expected auto, software or gpu; got '"},
      {"--record", "run.png", "--record: expected a name ending in .webp or .gif; got '"},
      {"--trace", "", "--trace: expected a file name; got '"},
      {"--color-interval", "480", "--color-interval: expected a whole number from 1 to 479; got '"},
      {"--color-speed", "0x1", "--color-speed: expected a whole number from 1 to 479; got '"},
  };
  for (const auto& c : cases) {
    // Option and value go in as two separate arguments, so the empty value and the values with a
    // blank before or after reach the reader unchanged and are quoted back exactly.
    EXPECT_EQ(RefusalOf({c.option, c.value}), c.message_start + c.value + "'") << c.option << " " << c.value;
  }
}

TEST(OptionValues, GoodValuesAreReadAsDecimals) {
  // Compared exactly, without a tolerance: the text must be read to the same double as the literal
  // in this source.
  EXPECT_EQ(Read({"--speed", "0.01"}).speed, 0.01);
  EXPECT_EQ(Read({"--speed", "1000"}).speed, 1000);
  EXPECT_EQ(Read({"--speed", ".5"}).speed, 0.5);
  EXPECT_EQ(Read({"--speed", "2.5e0"}).speed, 2.5);
  // Running unpaced is a flag of its own, not a very large factor: max clears paced and leaves
  // speed at 1.0, so code that uses the speed must look at paced as well.
  const RunOptions max = Read({"--speed", "max"});
  EXPECT_FALSE(max.paced);
  EXPECT_EQ(max.speed, 1.0);
  EXPECT_TRUE(Read({"--speed", "2"}).paced);
  EXPECT_EQ(Read({"--cycle", "0.01"}).cycle_minutes, 0.01);
  EXPECT_EQ(Read({"--cycle", "1440"}).cycle_minutes, 1440);
  // Leading zeros are decimal, not octal.
  EXPECT_EQ(Read({"--delay", "010"}).overrides.Delay, 10);
  // The upper end of the range is itself allowed; 30001 is among the refused values above. The
  // same holds for 1440 and 1441 minutes, 479 and 480, and scale 8 and 9.
  EXPECT_EQ(Read({"--delay", "30000"}).overrides.Delay, 30000);
  EXPECT_EQ(Read({"--color-interval", "479"}).overrides.ColorInterval, 479);
  EXPECT_EQ(Read({"--color-speed", "1"}).overrides.ColorSpeed, 1);
  EXPECT_EQ(Read({"--scale", "8"}).scale, 8);
  // The F may be small or capital, but the number takes no leading zero: F01 is refused above,
  // although --delay takes 010.
  EXPECT_EQ(Read({"--effect", "f3"}).effect_key, 3);
  EXPECT_EQ(Read({"--effect", "F10"}).effect_key, 10);
  // Hundredths of a second since midnight: 23:59 is 1439 minutes, with 58 seconds 86398 seconds,
  // and with the .50 that makes 8639850.
  EXPECT_EQ(Read({"--clock", "23:59:58.50"}).clock_start_hundredths, ((23 * 60 + 59) * 60 + 58) * 100 + 50);
  EXPECT_EQ(Read({"--renderer", "gpu"}).renderer, RunOptions::Renderer::Gpu);
  EXPECT_EQ(Read({"--renderer", "software"}).renderer, RunOptions::Renderer::Software);
  // The ending is matched without regard to case, while the name is kept as it was typed.
  EXPECT_EQ(Read({"--record", "run.GIF"}).record_file, "run.GIF");
  // A key script is any text; it is parsed when the run begins.
  EXPECT_EQ(Read({"--keys", ""}).keys, "");
}

TEST(CommandLine, ValuesFollowTheirOptionOrAnEqualsSign) {
  // Mixes both ways of giving a value. The key script holds a blank but is one argument, as a
  // shell passes it when quoted.
  const RunOptions options = Read({"--headless", "--keys=wait:1s quit", "--speed", "max", "--trace=t.txt"});
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.keys, "wait:1s quit");
  EXPECT_FALSE(options.paced);
  EXPECT_EQ(options.trace_file, "t.txt");
  // The next argument is the value, whatever it looks like.
  EXPECT_EQ(Read({"--keys", "-x"}).keys, "-x");
  EXPECT_EQ(Read({"--keys", "--headless"}).keys, "--headless");
  // Only the first equals sign divides option from value; later ones belong to the value.
  EXPECT_EQ(Read({"--keys=a=b"}).keys, "a=b");
  // A switch may be repeated and turned off.
  EXPECT_TRUE(Read({"--headless", "--headless"}).headless);
  EXPECT_FALSE(Read({"--fps=0"}).fps);
  EXPECT_TRUE(Read({"--fps=yes"}).fps);
}

TEST(CommandLine, WhatIsNoOptionIsRefused) {
  EXPECT_EQ(RefusalOf({"--no-such-option"}), "--no-such-option: no such option (glimpt10 --help lists the options)");
  EXPECT_EQ(RefusalOf({"extra"}), "'extra': not an option (glimpt10 --help lists the options)");
  EXPECT_EQ(RefusalOf({"-x"}), "'-x': not an option (glimpt10 --help lists the options)");
  EXPECT_EQ(RefusalOf({"--"}), "'--': not an option (glimpt10 --help lists the options)");
  // A missing value has a wording of its own, "after it" in place of "got", so it cannot be
  // mistaken for an empty value, which is quoted as ''.
  EXPECT_EQ(RefusalOf({"--effect"}), "--effect: expected F1 ... F10 after it");
  // An option with a value may stand only once, so neither the first nor the last silently wins.
  // Switches differ: repeating --headless is taken.
  EXPECT_EQ(RefusalOf({"--speed", "1", "--speed", "2"}), "--speed: given more than once");
  EXPECT_EQ(RefusalOf({"--fps=2"}), "--fps: expected 1 or 0; got '2'");
}

TEST(CommandLine, OptionsThatExcludeEachOtherAreRefused) {
  EXPECT_EQ(RefusalOf({"--keys", "quit", "--keys-file", "k"}), "--keys and --keys-file cannot be used together");
  for (const char* saver : {"--root", "--window-id=0x400001"}) {
    // The first list spells out its type because the loop cannot deduce one from bare braces. Each
    // list is copied into other, so the push_back below does not carry over to the next round.
    for (std::vector<std::string> other : {std::vector<std::string>{"--headless"}, {"--fullscreen"}, {"--scale", "2"}}) {
      other.push_back(saver);
      // Only the part common to these messages is looked for, so the test does not depend on which
      // of the two options is named first.
      EXPECT_NE(RefusalOf(other).find("cannot be used together"), std::string::npos) << saver << " " << other[0];
    }
  }
  // The message names --fps first though --headless was given first: the order of the names does
  // not follow the order of the arguments.
  EXPECT_EQ(RefusalOf({"--headless", "--fps"}), "--fps and --headless cannot be used together");
  // A switch turned off is as if not given.
  EXPECT_EQ(RefusalOf({"--headless", "--fps=0"}), "");
}

TEST(CommandLine, TheTerminalHasNoWindowAndItsPicturesNeedIt) {
  const RunOptions terminal = Read({"--terminal", "--terminal-graphics", "sixel"});
  EXPECT_TRUE(terminal.terminal);
  EXPECT_EQ(terminal.terminal_graphics, RunOptions::TerminalGraphics::Sixel);
  // Without --terminal-graphics the field stays unset, which is different from holding one of the
  // choices.
  EXPECT_FALSE(Read({"--terminal"}).terminal_graphics);
  EXPECT_EQ(Read({"--terminal", "--terminal-graphics=symbols"}).terminal_graphics,
            RunOptions::TerminalGraphics::Symbols);
  EXPECT_EQ(RefusalOf({"--terminal", "--terminal-graphics", "iterm"}),
            "--terminal-graphics: expected auto, kitty, sixel or symbols; got 'iterm'");
  EXPECT_EQ(RefusalOf({"--terminal-graphics", "kitty"}), "--terminal-graphics goes only with --terminal");
  // --terminal=0 counts as not given here too, so it does not meet the need of --terminal-graphics
  // for a terminal.
  EXPECT_EQ(RefusalOf({"--terminal=0", "--terminal-graphics", "kitty"}),
            "--terminal-graphics goes only with --terminal");
  // Every option here concerns a window or how it is drawn. The terminal option is added last, so
  // the clash must be found whichever of the two comes first in the arguments.
  for (std::vector<std::string> window : {std::vector<std::string>{"--headless"}, {"--fullscreen"}, {"--scale", "2"},
                                          {"--fps"}, {"--root"}, {"--window-id", "7"}, {"--renderer", "gpu"}}) {
    window.push_back("--terminal");
    EXPECT_NE(RefusalOf(window).find("cannot be used together"), std::string::npos) << window[0];
  }
  // The other options go with it.
  EXPECT_EQ(RefusalOf({"--terminal", "--effect", "F3", "--cycle", "1", "--keys", "quit", "--speed", "max"}), "");
  EXPECT_EQ(RefusalOf({"--terminal"}, Door::Windows), "--terminal: not an option of the Windows program");
}

TEST(CommandLine, HelpAndVersionEndTheReading) {
  // What follows -h is not judged, so an unknown option after it does not hide the help.
  EXPECT_TRUE(Read({"-h", "--no-such-option"}).help);
  EXPECT_TRUE(Read({"--speed", "2", "--help"}).help);
  // --version also comes before the exclusions: --keys with --keys-file would be refused on its
  // own, but not here.
  EXPECT_TRUE(Read({"--version", "--keys", "a", "--keys-file", "b"}).version);
  EXPECT_EQ(VersionText(), "Glimpt 10 version 1.0.0\n");
}

TEST(CommandLine, EachDoorOffersItsOwnOptions) {
  for (const char* linux_only : {"--record", "--fps", "--renderer", "--root", "--window-id", "--window"}) {
    // The options that take a value are given none here, yet the message must be about the door:
    // whether the program has the option is settled before its value is asked for.
    EXPECT_EQ(RefusalOf({linux_only}, Door::Windows),
              std::string(linux_only) + ": not an option of the Windows program");
  }
  // The page's own trace= and check-canvas= are no options of a command line.
  EXPECT_EQ(RefusalOf({"--check-canvas"}), "--check-canvas: not an option of the Linux program");
  // Both programs judge a value alike.
  EXPECT_EQ(RefusalOf({"--cycle", "nan"}, Door::Windows), RefusalOf({"--cycle", "nan"}, Door::Linux));
  EXPECT_EQ(RefusalOf({"--scale", "010"}, Door::Windows), RefusalOf({"--scale", "010"}, Door::Linux));
  EXPECT_EQ(Read({"--headless", "--trace", "t"}, Door::Windows).trace_file, "t");
}

TEST(CommandLine, SettingsDirMustBeASearchableDirectory) {
  testing::TempDir dir("glimpt-options");
  // The unnamed stream is closed at the end of this statement, so the file exists before the
  // checks below use it.
  std::ofstream(dir / "file") << "x";
  EXPECT_EQ(Read({"--settings-dir", dir.path().string()}).settings_dir, dir.path().string());
  // Empty: the current directory, and no other place.
  EXPECT_EQ(Read({"--settings-dir", ""}).settings_dir, "");
  // Not given and given as empty are two states, so settings_dir must be tested for presence and
  // not for emptiness.
  EXPECT_FALSE(Read({}).settings_dir);
  const std::string missing = (dir / "missing").string();
  // The directory is checked while the command line is read. The message holds the path and the
  // system's wording, so a missing path and a plain file are told apart.
  EXPECT_EQ(RefusalOf({"--settings-dir", missing}), "--settings-dir " + missing + ": No such file or directory");
  const std::string file = (dir / "file").string();
  EXPECT_EQ(RefusalOf({"--settings-dir", file}), "--settings-dir " + file + ": Not a directory");
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line ends, and a final newline adds no empty line, so sizes measured on
  // these lines are those of the text alone.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// True when text names --name (not merely a longer option that begins so).
bool Mentions(const std::string& text, std::string_view name) {
  const std::string option = "--" + std::string(name);
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    // The character after the name decides: a small letter or a hyphen means a longer option.
    // Looking for window, "--window-id" is passed over and the search goes on, while "--window "
    // counts. The end of the text is treated as a blank.
    const char next = at + option.size() < text.size() ? text[at + option.size()] : ' ';
    if (!(next >= 'a' && next <= 'z') && next != '-') return true;
  }
  return false;
}

// Looks by name and door, not by table entry, because an entry closed to a door may share its name
// with another entry that is open to it.
bool OfferedUnderThatName(std::string_view name, Door door) { return FindOption(name, door) != nullptr; }

TEST(Help, ShowsEachOptionOfTheDoorOnALineOfItsOwnInPlainWords) {
  for (const Door door : {Door::Linux, Door::Windows}) {
    const std::string help = HelpText(door);
    const std::vector<std::string> lines = LinesOf(help);
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 79u) << line;
      // Nothing of a parser's own notation.
      for (const char* notation : {"Excludes", ":{", "[OPTIONS]", "REQUIRED", "|"}) {
        EXPECT_EQ(line.find(notation), std::string::npos) << line;
      }
    }
    for (const OptionSpec& option : OptionTable()) {
      if (!Offers(option.doors, door)) {
        // An entry not offered may still have its name in the help when the door offers another
        // entry of that name, so only names the door lacks altogether must be absent.
        if (!OfferedUnderThatName(option.name, door)) {
          EXPECT_FALSE(Mentions(help, option.name)) << option.name << " is shown but not offered";
        }
        continue;
      }
      // The name at the start of a line, with its value and words on the same line.
      std::string start = "  ";
      // The short name is taken as the table stores it, while the long name gets its two hyphens
      // here. The result is the exact start of a line: two blanks, short name and comma if there
      // is one, long name, then the value's name unless it is a switch.
      if (!option.short_name.empty()) start += std::string(option.short_name) + ", ";
      start += "--" + std::string(option.name) + " ";
      if (option.kind != ValueKind::Switch) start += std::string(option.value_name) + " ";
      int shown = 0;
      for (const std::string& line : lines) {
        // Something other than blanks must follow the start, so an option whose description is
        // missing or moved to the next line is not counted.
        if (line.starts_with(start) && line.find_first_not_of(' ', start.size()) != std::string::npos) ++shown;
      }
      EXPECT_EQ(shown, 1) << option.name << " in\n" << help;
    }
  }
  EXPECT_EQ(HelpText(Door::Windows).find("record:"), std::string::npos);
  EXPECT_NE(HelpText(Door::Linux).find("record:FILE.webp"), std::string::npos);
  EXPECT_EQ(HelpText(Door::Web), "");
}

TEST(ProgramFacts, TheShippedSettingsAreTheFileShipped) {
  // Ties the text to the three numbers: a changed default must change the shipped line as well,
  // and the comparison below then asks the same of the file.
  EXPECT_EQ(kShippedSettings, SettingsLine(kShippedDelay, kShippedColorInterval, kShippedColorSpeed));
  // Opened as binary so that the line ending is compared byte for byte, without translation.
  std::ifstream shipped(std::filesystem::path(GLIMPT_TEST_FIXTURES) / ".." / ".." / "SAVEDELA.Y", std::ios::binary);
  ASSERT_TRUE(shipped);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(shipped), {}), kShippedSettings);
}

TEST(RunOptions, MakeTheShellsAndTheMachinesOptions) {
  RunOptions options = Read({"--cycle", "0.5", "--delay", "7", "--settings-dir", "."});
  ProgramOptions program = ProgramOptionsOf(options, false);
  // Half a minute is 30 seconds, or 30,000,000,000 nanoseconds.
  EXPECT_EQ(program.cycle_ns, 30'000'000'000);
  EXPECT_TRUE(program.keep_settings_on_reload_failure);
  EXPECT_EQ(program.overrides.Delay, 7);
  EXPECT_EQ(program.settings_file, std::filesystem::path(".") / kSettingsFileName);

  // A screen saver shows the effects in turn unless given one effect.
  program = ProgramOptionsOf(RunOptions{}, true);
  // The screen saver's own default is two minutes, 120 seconds, although no --cycle was given; the
  // same empty options with false give 0 below.
  EXPECT_EQ(program.cycle_ns, 120'000'000'000);
  EXPECT_TRUE(program.keep_settings_on_reload_failure);
  // A chosen effect switches the saver's default cycle off, so the one effect stays on.
  program = ProgramOptionsOf(Read({"--effect", "F4"}), true);
  EXPECT_EQ(program.cycle_ns, 0);
  EXPECT_EQ(program.effect_key, 4);
  program = ProgramOptionsOf(RunOptions{}, false);
  EXPECT_EQ(program.cycle_ns, 0);
  EXPECT_FALSE(program.keep_settings_on_reload_failure);

  // A headless run starts its clock at a fixed time unless --clock names another. 01:02:03 is 3723
  // seconds, hence 372300 hundredths.
  EXPECT_EQ(MachineOptionsOf(Read({"--headless"})).clock_start_hundredths, kHeadlessClockStart);
  EXPECT_EQ(MachineOptionsOf(Read({"--headless", "--clock", "01:02:03"})).clock_start_hundredths, 372300);
  EXPECT_EQ(MachineOptionsOf(Read({"--speed", "2.5"})).speed, 2.5);
}

TEST(RunOptions, AKeyScriptThatDoesNotParseIsAUsageError) {
  RunOptions options;
  // Set directly, since reading the command line does not parse the script; the error appears only
  // when KeyScriptOf is called.
  options.keys = "F1 Bogus";
  EXPECT_THROW(KeyScriptOf(options), UsageError);
  options.keys = "F1 wait:1s quit";
  EXPECT_EQ(KeyScriptOf(options).size(), 3u);
  testing::TempDir dir("glimpt-options");
  std::ofstream(dir / "keys.txt") << "wait:5f\nquit\n";
  // Cleared before keys_file is set, as the two exclude each other on the command line and the
  // script should come from the file alone. Its line ends separate the steps, and the last one
  // adds no empty step.
  options.keys.reset();
  options.keys_file = (dir / "keys.txt").string();
  EXPECT_EQ(KeyScriptOf(options).size(), 2u);
  options.keys_file = (dir / "none.txt").string();
  try {
    KeyScriptOf(options);
    // Without this the test would pass if nothing were thrown, since the only comparison stands in
    // the catch block.
    ADD_FAILURE() << "a missing key file was read";
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()), "--keys-file: " + *options.keys_file + ": No such file or directory");
  }
}

}  // namespace
}  // namespace glimpt

// The program's options, as data: one row for each, with the kind of value
// it takes, the value's range, where --help shows it and in what words,
// and which doors offer it (the Linux program, the Windows program, the web
// page's query). Every door reads its options through this table, so a
// value is judged the same way, with the same message, wherever it is
// given. To add an option: a row in option_table.cpp (its apply function
// stores the value in RunOptions) and, where two options cannot go
// together or one needs another, a row in the exclusions or requirements
// there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/run_options.h"

namespace glimpt {

enum class Door : unsigned { Linux = 1, Windows = 2, Web = 4 };
using Doors = unsigned;
inline constexpr Doors kNativeDoors = static_cast<Doors>(Door::Linux) | static_cast<Doors>(Door::Windows);
inline constexpr Doors kEveryDoor = kNativeDoors | static_cast<Doors>(Door::Web);
inline constexpr bool Offers(Doors doors, Door door) { return (doors & static_cast<Doors>(door)) != 0; }

enum class ValueKind {
  Switch,     // none on a command line (--fps); 1 or 0 (true/false, yes/no, on/off) after an =
  Text,       // any text: a key script, a window id
  FileName,   // a file to read or write: not empty
  Recording,  // a file ending in .webp or .gif
  Directory,  // a directory that exists and can be searched
  Whole,      // a whole decimal number from low to high
  Decimal,    // a decimal number from low to high
  Speed,      // a Decimal, or max
  EffectKey,  // F1 ... F10
  Clock,      // HH:MM:SS or HH:MM:SS.hh, 24-hour
  Choice,     // one of the blank-separated words of OptionSpec::words
};

// The parts of --help, in this order.
enum class HelpGroup { Running, Window, Terminal, ScreenSaver, Headless, Settings };

// A value as read: which fields hold it depends on the kind.
struct OptionValue {
  bool on = true;       // Switch; Speed: paced (false for max)
  int64_t whole = 0;    // Whole, EffectKey, Clock (hundredths since midnight), Choice (the word's index)
  double number = 0;    // Decimal, Speed
  std::string text;     // as given
};

struct OptionSpec {
  std::string_view name = {};  // --name on a command line, name= in a page's query
  ValueKind kind = ValueKind::Switch;
  double low = 0, high = 0;     // Whole, Decimal, Speed
  std::string_view words = {};       // Decimal, Speed: what the number counts; Choice: the choices
  std::string_view examples = {};    // Decimal, Speed: values a message gives as examples
  std::string_view value_name = {};  // the value in --help
  HelpGroup group = HelpGroup::Running;
  std::string_view help = {};        // one line of --help, in plain words
  Doors doors = kEveryDoor;
  void (*apply)(RunOptions&, const OptionValue&) = nullptr;
  std::string_view short_name = {};  // a one-letter spelling (-h)
};

// Two options that cannot be given together.
struct OptionExclusion {
  std::string_view first, second;
};

// An option that means something only with another.
struct OptionRequirement {
  std::string_view option, needs;
};

std::span<const OptionSpec> OptionTable();
std::span<const OptionExclusion> OptionExclusions();
std::span<const OptionRequirement> OptionRequirements();

// The row of name that door offers; nullptr when it offers none.
const OptionSpec* FindOption(std::string_view name, Door door);
// True when some door offers the option, though maybe not this one.
bool IsOptionOfAnyDoor(std::string_view name);

// Reads text as the option's value, by its kind; throws UsageError with the
// message every door gives ("--speed: expected a factor from 0.01 to 1000
// such as 1, 2.5 or 0.5, or max; got '5000'").
OptionValue ReadOptionValue(const OptionSpec& option, std::string_view text);

// What a value of the option must be, in the words of the messages: "a
// whole number from 1 to 8", "F1 ... F10".
std::string ExpectedValue(const OptionSpec& option);

}  // namespace glimpt

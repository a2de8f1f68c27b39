// A door's command line, read through the option table: --name VALUE or
// --name=VALUE for an option with a value, --name alone for a switch. An
// option takes the next argument as its value whatever it looks like.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/option_table.h"
#include "app/run_options.h"

namespace glimpt {

// The options of arguments (the program's name left out). Stops at --help
// or --version. Throws UsageError for an option the door does not offer, a
// missing or bad value, an argument that is no option, and options that
// exclude each other.
RunOptions ReadCommandLine(Door door, const std::vector<std::string>& arguments);

// What --help prints for the door: its options in groups, one line each,
// and the key scripts.
std::string HelpText(Door door);

// What --version prints.
std::string VersionText();

// A door's whole command line: reads arguments, answers --help and
// --version, installs the quit signals and calls run, whose exit code it
// returns. A bad option (a UsageError, from the reading or from run) is
// reported as "glimpt10: ..." with exit 2, a host error with exit 1; a quit
// signal before the program starts ends it with its code.
int RunCommandLine(Door door, const std::vector<std::string>& arguments,
                   const std::function<int(const RunOptions&)>& run);

}  // namespace glimpt

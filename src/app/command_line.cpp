/*
 * Turns a door's arguments into RunOptions and carries the run's outcome back as an exit code.
 * ReadCommandLine finds the table row for each argument and hands row and value to an
 * OptionReader, which stores the value and at the end checks the combination. RunCommandLine reads
 * first, answers help or version without starting anything, and only then installs the quit
 * signals and calls run.
 */
#include "app/command_line.h"

#include <cstdio>

#include "app/option_reader.h"
#include "app/program_facts.h"
#include "machine/machine.h"
#include "runner/host_error.h"
#include "runner/quit_signals.h"

namespace glimpt {

namespace {

std::string DoorName(Door door) {
  switch (door) {
    case Door::Linux:
      return "the Linux program";
    case Door::Windows:
      return "the Windows program";
    case Door::Web:
      return "the web page";
  }
  return {};
}

// Compares the whole argument, dash included, so a row's short_name is stored as "-h". Rows
// without a short name are skipped, or an empty argument would match them.
const OptionSpec* FindShortOption(std::string_view argument, Door door) {
  for (const OptionSpec& option : OptionTable()) {
    if (!option.short_name.empty() && option.short_name == argument && Offers(option.doors, door)) return &option;
  }
  return nullptr;
}

}  // namespace

RunOptions ReadCommandLine(Door door, const std::vector<std::string>& arguments) {
  const std::string see_help = std::string(kProgramName) + " --help lists the options";
  OptionReader reader;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (const OptionSpec* option = FindShortOption(argument, door)) {
      reader.Take(*option, {});
    } else if (argument.size() > 2 && argument.starts_with("--")) {
      const size_t equals = argument.find('=');
      // equals counts from the start of the argument, dashes included: in "--scale=2" it is 7, so
      // the name is 5 characters long. Only the first '=' splits, so a value may contain more of
      // them.
      const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const OptionSpec* option = FindOption(name, door);
      if (!option) {
        if (IsOptionOfAnyDoor(name)) throw UsageError("--" + name + ": not an option of " + DoorName(door));
        throw UsageError("--" + name + ": no such option (" + see_help + ")");
      }
      if (equals != std::string::npos) {
        reader.Take(*option, std::string_view(argument).substr(equals + 1));
      } else if (option->kind == ValueKind::Switch) {
        reader.Take(*option, {});
      } else if (i + 1 < arguments.size()) {
        // Stepping i here keeps the loop from reading the value again as an option.
        reader.Take(*option, arguments[++i]);
      } else {
        throw UsageError("--" + name + ": expected " + ExpectedValue(*option) + " after it");
      }
    } else {
      throw UsageError("'" + argument + "': not an option (" + see_help + ")");
    }
    // Returning here skips Finish, so "--root --headless --help" still shows the help instead of a
    // complaint about the pair.
    if (reader.Answered()) return reader.options();
  }
  return reader.Finish();
}

std::string VersionText() { return std::string("Glimpt 10 version ") + kVersion + "\n"; }

int RunCommandLine(Door door, const std::vector<std::string>& arguments,
                   const std::function<int(const RunOptions&)>& run) {
  RunOptions options;
  try {
    options = ReadCommandLine(door, arguments);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(HelpText(door).c_str(), stdout);
    return kExitSuccess;
  }
  if (options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return kExitSuccess;
  }
  InstallQuitSignals();
  try {
    return run(options);
  } catch (const ProgramExit& e) {
    // A quit signal while the key script was still being read.
    return e.code;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
    return kExitUsage;
  } catch (const HostError& e) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
    return kExitFailure;
  }
}

}  // namespace glimpt

/*
 * Collects options one at a time into a single RunOptions and remembers which names count as
 * given. Take must have seen all of them before Finish, since the pairs are judged on that list,
 * whatever order the options came in.
 */
#include "app/option_reader.h"

#include <algorithm>

namespace glimpt {

bool OptionReader::Given(std::string_view name) const {
  return std::find(given_.begin(), given_.end(), name) != given_.end();
}

void OptionReader::Take(const OptionSpec& option, std::string_view value) {
  // Which of two values was meant is anyone's guess.
  if (option.kind != ValueKind::Switch && Given(option.name)) {
    throw UsageError("--" + std::string(option.name) + ": given more than once");
  }
  // Reading throws before apply runs, so a refused value leaves the options as they were.
  const OptionValue read = ReadOptionValue(option, value);
  option.apply(options_, read);
  // A switch turned off (fps=0) is as if not given.
  if (option.kind == ValueKind::Switch && !read.on) {
    given_.erase(std::remove(given_.begin(), given_.end(), option.name), given_.end());
  } else if (!Given(option.name)) {
    // Keeps a view, not a copy; the table's names are string literals and outlive the reader.
    given_.push_back(option.name);
  }
}

RunOptions OptionReader::Finish() const {
  for (const OptionExclusion& pair : OptionExclusions()) {
    if (Given(pair.first) && Given(pair.second)) {
      throw UsageError("--" + std::string(pair.first) + " and --" + std::string(pair.second) +
                       " cannot be used together");
    }
  }
  for (const OptionRequirement& pair : OptionRequirements()) {
    if (Given(pair.option) && !Given(pair.needs)) {
      throw UsageError("--" + std::string(pair.option) + " goes only with --" + std::string(pair.needs));
    }
  }
  return options_;
}

}  // namespace glimpt

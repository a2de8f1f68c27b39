// The reading of options through the table, whatever they come from: a
// command line (command_line.h) or a page's query (page_query.h). Each is
// given once (a switch may be repeated), its value is read by its kind, and
// at the end the options that cannot go together, or that need another
// that is missing, are refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/option_table.h"
#include "app/run_options.h"

namespace glimpt {

class OptionReader {
 public:
  // Takes one option and its value (empty for a switch given alone);
  // throws UsageError.
  void Take(const OptionSpec& option, std::string_view value);
  // The options read; throws UsageError for two that exclude each other
  // and for one without the option it needs.
  RunOptions Finish() const;
  // True once --help or --version was taken: nothing else matters then.
  bool Answered() const { return options_.help || options_.version; }
  RunOptions& options() { return options_; }

 private:
  bool Given(std::string_view name) const;

  RunOptions options_;
  std::vector<std::string_view> given_;
};

}  // namespace glimpt

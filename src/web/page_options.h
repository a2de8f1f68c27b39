// The page's URL parameters, which mirror the command line: effect=F3,
// cycle=2, keys=..., clock=12:00:00, speed=max, delay=, color-interval=,
// color-speed=, trace=1; for the tests check-canvas=1. Free of any browser header so that it is tested
// natively.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shell/program.h"

namespace glimpt {

struct PageOptions {
  ProgramOptions program;
  std::string keys;  // the key script, as given
  std::optional<int64_t> clock_start_hundredths;  // none: the local time of day
  double speed = 1.0;
  bool paced = true;  // false for speed=max
  bool trace = false;
  // Each picture drawn is read back from the canvas and compared with the
  // whole picture rendered and scaled afresh (for the tests; slow).
  bool check_canvas = false;
  std::vector<std::string> ignored;  // parameters the page does not know
};

// A parameter with a value the page cannot take; what() is the message.
class PageOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of a URL's query part ("a=1&b=x%20y", with or without its "?")
// with %XX decoded. A '+' stays a '+', as the key script uses it for
// modifiers (Shift+F3): a blank is %20. Malformed escapes stay as they are.
std::string DecodeQueryText(std::string_view text);

// The options of a query. Unknown parameters are listed in ignored, not
// refused: links shared around gain parameters of their own. Throws
// PageOptionError.
PageOptions ParsePageQuery(std::string_view query);

}  // namespace glimpt

// The web page's query (?effect=F3&speed=max&keys=...), which stands for
// the command line: read as URLSearchParams reads it, and each parameter
// through the option table, as the command line's options are. Free of any
// browser header, so that it is tested natively.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/run_options.h"

namespace glimpt {

// The name=value pairs of a URL's query (with or without its "?"), in
// order, decoded as URLSearchParams decodes them: '+' is a blank, %XX the
// byte XX, a '%' without two hexadecimal digits after it stays as it is,
// and bytes that are not UTF-8 become U+FFFD. A pair without '=' has an
// empty value.
std::vector<std::pair<std::string, std::string>> QueryParameters(std::string_view query);

// The options of the page's query. Parameters the page does not take are
// listed in RunOptions::ignored, not refused: links shared around gain
// parameters of their own. Throws UsageError with the message the command
// line gives for the same value.
RunOptions ReadPageQuery(std::string_view query);

}  // namespace glimpt

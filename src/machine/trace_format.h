// Formatting of trace fields.
#pragma once

#include <string>
#include <string_view>

namespace glimpt {

// A text in double quotes with \" \\ and \xHH escapes for bytes outside
// printable ASCII.
std::string TraceQuoted(std::string_view text);
// A real as %.9g.
std::string TraceReal(double value);

}  // namespace glimpt

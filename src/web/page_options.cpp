/*
 * Turns the query part of a URL into PageOptions. ParsePageQuery cuts the text into pairs and
 * decodes each name and value, then Apply picks the option by name and has a helper check the
 * value. A bad value ends the whole parse through Refuse, which throws, so no half-filled options
 * reach the caller. Pairs are applied from left to right, so a repeated option takes its last
 * value.
 */
#include "web/page_options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "machine/time_of_day.h"

namespace glimpt {

namespace {

// The -1 for other characters is what DecodeQueryText tests to leave a malformed escape alone.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Being noreturn, it lets the value helpers end in a call to it without a return. A delay of 0
// gives "delay=: expected a whole number from 1 to 30000; got '0'".
[[noreturn]] void Refuse(std::string_view name, std::string_view expected, std::string_view value) {
  throw PageOptionError(std::string(name) + "=: expected " + std::string(expected) + "; got '" + std::string(value) +
                        "'");
}

// A decimal number: digits, an optional fraction and an optional exponent
// (what the command line's number options take).
std::optional<double> DecimalOf(std::string_view text) {
  // The shape is checked by hand because strtod alone would also take leading blanks, signs,
  // hexadecimal, "inf" and "nan".
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > start;
  };
  const bool whole = digits();
  bool fraction = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  // One side of the point is enough: "5." and ".5" pass, "." does not.
  if (!whole && !fraction) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // strtod, as not every standard library has the floating-point from_chars.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  // A well-formed number can still be too large: "1e999" becomes infinity.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

int16_t SettingOf(std::string_view name, std::string_view value, int low, int high) {
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars stops at the first character that does not fit, so "12x" is caught by the end check
  // and an overflow by ec. Both limits must fit in int16_t for the cast below.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < low || n > high) {
    Refuse(name, "a whole number from " + std::to_string(low) + " to " + std::to_string(high), value);
  }
  return static_cast<int16_t>(n);
}

int EffectKeyOf(std::string_view value) {
  // The test for '0' refuses "F01"; "f10" gives 10.
  if (value.size() >= 2 && (value[0] == 'F' || value[0] == 'f') && value[1] != '0') {
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data() + 1, value.data() + value.size(), n);
    if (ec == std::errc() && end == value.data() + value.size() && n >= 1 && n <= 10) return n;
  }
  Refuse("effect", "F1 ... F10", value);
}

bool SwitchOf(std::string_view name, std::string_view value) {
  // An empty value counts as on, so a bare "trace" works like "trace=1". Case matters: "TRUE" is
  // refused.
  if (value.empty() || value == "1" || value == "true" || value == "yes" || value == "on") return true;
  if (value == "0" || value == "false" || value == "no" || value == "off") return false;
  Refuse(name, "1 or 0", value);
}

void Apply(PageOptions& options, std::string_view name, std::string_view value, double& cycle_minutes) {
  if (name == "effect") {
    options.program.effect_key = EffectKeyOf(value);
  } else if (name == "cycle") {
    const std::optional<double> minutes = DecimalOf(value);
    if (!minutes || *minutes < 0.01 || *minutes > 1440) Refuse(name, "minutes from 0.01 to 1440", value);
    cycle_minutes = *minutes;
  } else if (name == "keys") {
    options.keys = std::string(value);
  } else if (name == "clock") {
    options.clock_start_hundredths = ParseClockText(value);
    if (!options.clock_start_hundredths) Refuse(name, "HH:MM:SS or HH:MM:SS.hh (24-hour)", value);
  } else if (name == "speed") {
    if (value == "max") {
      // Both fields are set in either branch, so that speed=2&speed=max leaves no factor of 2
      // behind and the reverse order turns pacing on again.
      options.speed = 1.0;
      options.paced = false;
      return;
    }
    const std::optional<double> factor = DecimalOf(value);
    if (!factor || *factor <= 0 || *factor > 1e6) Refuse(name, "a positive factor such as 1, 2.5 or 0.5, or max", value);
    options.speed = *factor;
    options.paced = true;
  } else if (name == "delay") {
    options.program.overrides.Delay = SettingOf(name, value, 1, 30000);
  } else if (name == "color-interval") {
    options.program.overrides.ColorInterval = SettingOf(name, value, 1, 479);
  } else if (name == "color-speed") {
    options.program.overrides.ColorSpeed = SettingOf(name, value, 1, 479);
  } else if (name == "trace") {
    options.trace = SwitchOf(name, value);
  } else if (name == "check-canvas") {
    options.check_canvas = SwitchOf(name, value);
  } else {
    options.ignored.emplace_back(name);
  }
}

}  // namespace

std::string DecodeQueryText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%2" is copied as it is. Decoded
    // characters are not scanned again: "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

PageOptions ParsePageQuery(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  PageOptions options;
  double cycle_minutes = 0;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    // Decoding comes after the cuts at '&' and '=', so "%26" and "%3D" can stand inside a value.
    // Only the first '=' splits: "keys=a=b" has the value "a=b". Without one, the whole pair is
    // the name.
    const std::string name = DecodeQueryText(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : DecodeQueryText(pair.substr(eq + 1));
    Apply(options, name, value, cycle_minutes);
  }
  // Minutes to nanoseconds: cycle=2 gives 120000000000, and no cycle parameter gives 0.
  options.program.cycle_ns = std::llround(cycle_minutes * 60e9);
  return options;
}

}  // namespace glimpt

// The web page's query: decoded as URLSearchParams decodes it, and each
// parameter judged through the option table exactly as the command line
// judges the same value, with the same message.
#include "app/page_query.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace glimpt {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(PageQuery, DecodesAsUrlSearchParams) {
  // What a browser's URLSearchParams gives for each query.
  const struct {
    const char* query;
    Pairs pairs;
  } cases[] = {
      {"?a=1&b=x%20y", {{"a", "1"}, {"b", "x y"}}},
      {"keys=F3+wait:1s+quit", {{"keys", "F3 wait:1s quit"}}},
      {"k=Shift%2BF3", {{"k", "Shift+F3"}}},
      {"a=%zz&b=%2&c=%&d=100%", {{"a", "%zz"}, {"b", "%2"}, {"c", "%"}, {"d", "100%"}}},
      {"&&a&=x&b=1=2", {{"a", ""}, {"", "x"}, {"b", "1=2"}}},
      {"n%61me=v", {{"name", "v"}}},
      {"x=%C3%A9&y=%F0%9F%98%80", {{"x", "\xC3\xA9"}, {"y", "\xF0\x9F\x98\x80"}}},
      // Bytes that are no UTF-8 become U+FFFD, each broken sequence once.
      {"x=%FF", {{"x", "\xEF\xBF\xBD"}}},
      {"x=%E2%82", {{"x", "\xEF\xBF\xBD"}}},
      {"x=%E2%82%41", {{"x", "\xEF\xBF\xBD" "A"}}},
      {"x=%C0%80", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
      {"x=%ED%A0%80", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
      {"x=%F4%90%80%80", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
      {"", {}},
      {"?", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(QueryParameters(c.query), c.pairs) << c.query;
}

TEST(PageQuery, ParametersStandForTheOptions) {
  const RunOptions options =
      ReadPageQuery("?effect=F3&cycle=0.5&keys=wait:1s+Shift%2BF3+quit&clock=23:59:58.50&speed=max&delay=7"
                    "&color-interval=30&color-speed=9&trace=1&check-canvas=1");
  EXPECT_EQ(options.effect_key, 3);
  EXPECT_EQ(options.cycle_minutes, 0.5);
  EXPECT_EQ(options.keys, "wait:1s Shift+F3 quit");
  EXPECT_EQ(options.clock_start_hundredths, ((23 * 60 + 59) * 60 + 58) * 100 + 50);
  EXPECT_FALSE(options.paced);
  EXPECT_EQ(options.overrides.Delay, 7);
  EXPECT_EQ(options.overrides.ColorInterval, 30);
  EXPECT_EQ(options.overrides.ColorSpeed, 9);
  EXPECT_TRUE(options.publish_trace);
  EXPECT_TRUE(options.check_canvas);
  EXPECT_TRUE(options.ignored.empty());
  EXPECT_FALSE(ReadPageQuery("trace=0").publish_trace);
  EXPECT_TRUE(ReadPageQuery("trace").publish_trace);
}

TEST(PageQuery, UnknownParametersAndTheProgramsOwnAreIgnored) {
  // Links shared around gain parameters of their own; the window's and the
  // files' options are the programs', not the page's.
  const RunOptions options = ReadPageQuery("utm_source=x&scale=2&headless&record=a.webp&effect=F1&fbclid=1");
  EXPECT_EQ(options.ignored, (std::vector<std::string>{"utm_source", "scale", "headless", "record", "fbclid"}));
  EXPECT_EQ(options.effect_key, 1);
  EXPECT_EQ(options.scale, 0);
}

std::string PageRefusal(const std::string& query) {
  try {
    ReadPageQuery(query);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "";
}

std::string CommandLineRefusal(std::vector<std::string> arguments) {
  try {
    ReadCommandLine(Door::Linux, arguments);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "";
}

TEST(PageQuery, ABadValueHasTheCommandLinesMessage) {
  const struct {
    const char* name;
    const char* value;  // as the query has it
    const char* decoded;
  } cases[] = {
      {"speed", "5000", "5000"},       {"speed", "0.001", "0.001"},    {"speed", "0", "0"},
      {"speed", "nan", "nan"},         {"speed", "%201", " 1"},        {"speed", "+1", " 1"},
      {"cycle", "0x10", "0x10"},       {"cycle", "nan", "nan"},        {"cycle", "0", "0"},
      {"delay", "010x", "010x"},       {"delay", "0", "0"},            {"color-speed", "480", "480"},
      {"color-interval", "", ""},      {"effect", "F11", "F11"},       {"clock", "25:00:00", "25:00:00"},
  };
  for (const auto& c : cases) {
    const std::string message = PageRefusal(std::string(c.name) + "=" + c.value);
    EXPECT_NE(message, "") << c.name << "=" << c.value;
    EXPECT_EQ(message, CommandLineRefusal({"--" + std::string(c.name), c.decoded})) << c.name << "=" << c.value;
  }
  EXPECT_EQ(PageRefusal("trace=maybe"), "--trace: expected 1 or 0; got 'maybe'");
  EXPECT_EQ(PageRefusal("speed=1&speed=2"), "--speed: given more than once");
  // The values the command line takes, the page takes.
  EXPECT_EQ(PageRefusal("speed=0.01&cycle=1440&delay=010&effect=f10&clock=00:00:00"), "");
}

}  // namespace
}  // namespace glimpt

// One number syntax for a typed reply and for the settings file: the same
// text gives the same value (or the same refusal) in both, decimal forms
// only; and the odd files an editor or a user makes read as they should.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/failure.h"
#include "linux/posix_file_store.h"
#include "machine/number_reply.h"
#include "shell/settings_file.h"

namespace glimpt {
namespace {

// What a text reads as: a value, "not a number" or "overflow".
struct Reading {
  const char* text;
  enum { Value, NotANumber, Overflow } kind;
  // Compared only when kind is Value; the refusal rows carry 0 as a filler.
  int value;
};

const std::vector<Reading> kReadings = {
    {"1000", Reading::Value, 1000},
    {"+7", Reading::Value, 7},
    {"-5", Reading::Value, -5},
    {"007", Reading::Value, 7},
    {"1D3", Reading::Value, 1000},
    {"1d3", Reading::Value, 1000},
    {"1E3", Reading::Value, 1000},
    {"1e+3", Reading::Value, 1000},
    {"25D-1", Reading::Value, 2},
    {"1.5D1", Reading::Value, 15},
    {".5", Reading::Value, 0},
    {"1.", Reading::Value, 1},
    {"2.5", Reading::Value, 2},
    {"3.5", Reading::Value, 4},
    {"-2.5", Reading::Value, -2},
    {"0.5000000000000000000001", Reading::Value, 1},
    {"2.4999999999999999999999", Reading::Value, 2},
    {"32767", Reading::Value, 32767},
    {"32767.49", Reading::Value, 32767},
    {"-32768", Reading::Value, -32768},
    {"-32768.5", Reading::Value, -32768},
    {"3276.7D1", Reading::Value, 32767},
    {"-0", Reading::Value, 0},
    {"1e-999999999999999999999", Reading::Value, 0},
    {"0e999999999999999999999", Reading::Value, 0},
    {"32767.5", Reading::Overflow, 0},
    {"-32768.51", Reading::Overflow, 0},
    {"40000", Reading::Overflow, 0},
    {"1D5", Reading::Overflow, 0},
    {"1e999999999999999999999", Reading::Overflow, 0},
    {"0x10", Reading::NotANumber, 0},
    {"0x1p4", Reading::NotANumber, 0},
    {"0X10", Reading::NotANumber, 0},
    {"nan", Reading::NotANumber, 0},
    {"NaN", Reading::NotANumber, 0},
    {"inf", Reading::NotANumber, 0},
    {"-infinity", Reading::NotANumber, 0},
    {"1e", Reading::NotANumber, 0},
    {"1e+", Reading::NotANumber, 0},
    {"e3", Reading::NotANumber, 0},
    {".", Reading::NotANumber, 0},
    {"-", Reading::NotANumber, 0},
    {"+-1", Reading::NotANumber, 0},
    {"1.2.3", Reading::NotANumber, 0},
    {"12abc", Reading::NotANumber, 0},
    {"1;5", Reading::NotANumber, 0},
    {"1f3", Reading::NotANumber, 0},
    {"٣", Reading::NotANumber, 0},
};

TEST(NumberSyntax, TheReaderTakesDecimalFormsOnly) {
  for (const Reading& r : kReadings) {
    // No row expects 12345, so finding it afterwards proves that a refusal left the output alone.
    int16_t value = 12345;
    const DecimalNumber got = ParseDecimalNumber(r.text, value);
    switch (r.kind) {
      case Reading::Value:
        EXPECT_EQ(got, DecimalNumber::Number) << r.text;
        EXPECT_EQ(value, r.value) << r.text;
        break;
      case Reading::NotANumber:
        EXPECT_EQ(got, DecimalNumber::NotANumber) << r.text;
        EXPECT_EQ(value, 12345) << r.text << ": value set for a refusal";
        break;
      case Reading::Overflow:
        EXPECT_EQ(got, DecimalNumber::Overflow) << r.text;
        EXPECT_EQ(value, 12345) << r.text << ": value set for a refusal";
        break;
    }
  }
}

// Feeds each row through both readers. They agree on values and on overflow, but text that is not
// a number is refused as a reply and read as 0 from the file.
TEST(NumberSyntax, TheReplyAndTheFileReadEveryTextAlike) {
  for (const Reading& r : kReadings) {
    int16_t typed = 0;
    // The blanks on both sides must not change the result, even for the rows that are refused.
    const NumberReply reply = ParseNumberReply(std::string("  ") + r.text + " ", typed);
    // The middle item starts at 2, so a 0 found there later was stored by the parse and is not a
    // leftover.
    Settings s{1, 2, 3};
    std::string failure;
    try {
      // The item in the middle, so that the other two show it was one item.
      ParseSettingsText(std::string("11,") + r.text + ",33\r\n", s);
    } catch (const Failure& f) {
      // An empty string stands for "no Failure was thrown" in the checks below.
      failure = f.what();
    }
    switch (r.kind) {
      case Reading::Value:
        EXPECT_EQ(reply, NumberReply::Accepted) << r.text;
        EXPECT_EQ(typed, r.value) << r.text;
        EXPECT_EQ(failure, "") << r.text;
        EXPECT_EQ(s.ColorInterval, r.value) << r.text;
        break;
      case Reading::NotANumber:
        EXPECT_EQ(reply, NumberReply::Redo) << r.text;
        EXPECT_EQ(failure, "") << r.text;
        EXPECT_EQ(s.ColorInterval, 0) << r.text << ": an item that is not a number reads 0";
        break;
      // The file's settings are not compared here, since the parse threw before it had three
      // values to give.
      case Reading::Overflow:
        EXPECT_EQ(reply, NumberReply::Overflow) << r.text;
        EXPECT_EQ(failure, kOverflow) << r.text;
        break;
    }
    // 11 and 33 in their own places show that the text between the commas neither split nor
    // swallowed a neighbour.
    if (failure.empty()) {
      EXPECT_EQ(s.Delay, 11) << r.text;
      EXPECT_EQ(s.ColorSpeed, 33) << r.text;
    }
  }
}

TEST(NumberSyntax, ANumberOfAnyLengthIsReadWhole) {
  // A million leading zeros, and a fraction a million digits long.
  const std::string zeros(1'000'000, '0');
  int16_t value = 0;
  EXPECT_EQ(ParseDecimalNumber(zeros + "1234", value), DecimalNumber::Number);
  EXPECT_EQ(value, 1234);
  EXPECT_EQ(ParseDecimalNumber("7.5" + zeros + "1", value), DecimalNumber::Number);
  EXPECT_EQ(value, 8) << "just above the half";
  // The digits alone are far beyond any built-in number type, yet the exponent brings them back to
  // 1, so size can be judged only once digits and exponent are taken together.
  EXPECT_EQ(ParseDecimalNumber("1" + zeros + "D-1000000", value), DecimalNumber::Number);
  EXPECT_EQ(value, 1);
}

struct OddFile {
  const char* what;
  std::string text;
  Settings expected;
  // Null means the text must load and give expected; otherwise this is the exact message of the
  // Failure, and expected is not looked at.
  const char* failure;
};

TEST(OddSettingsFiles, EditorsAndUsersFilesReadAsTheyShould) {
  // The UTF-16 rows pass an explicit length because their zero bytes would otherwise end the
  // string early. Literals are split after an escape so that the digits that follow are not taken
  // as part of it.
  const std::vector<OddFile> cases = {
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "1000,20,5\r\n", {1000, 20, 5}, nullptr},
      {"byte-order mark, then blank lines", "\xEF\xBB\xBF\r\n\r\n  250 20 5", {250, 20, 5}, nullptr},
      {"megabytes of blank lines first", std::string(3'000'000, '\n') + "1000,20,5\r\n", {1000, 20, 5}, nullptr},
      {"megabytes of blanks between", "1000," + std::string(2'000'000, ' ') + "20,5", {1000, 20, 5}, nullptr},
      {"hexadecimal", "0x10,20,5\r\n", {0, 20, 5}, nullptr},
      {"exponent in D", "1D3,2E1,5\r\n", {1000, 20, 5}, nullptr},
      {"UTF-16LE with its mark", std::string("\xFF\xFE" "1\0" "0\0" ",\0" "2\0" ",\0" "3\0", 14), {}, kUtf16SettingsFile},
      {"UTF-16BE with its mark", std::string("\xFE\xFF\0" "1\0" ",\0" "2\0" ",\0" "3", 12), {}, kUtf16SettingsFile},
      {"UTF-16LE without a mark", std::string("1\0" "0\0" ",\0" "2\0" ",\0" "3\0", 12), {}, kUtf16SettingsFile},
      {"infinity", "inf,20,5", {0, 20, 5}, nullptr},
      {"only a mark", "\xEF\xBB\xBF", {}, kInputPastEndOfFile},
  };
  for (const OddFile& c : cases) {
    // No row expects -1, so a value left unset shows up in either branch.
    Settings s{-1, -1, -1};
    if (c.failure) {
      try {
        ParseSettingsText(c.text, s);
        ADD_FAILURE() << c.what << ": loaded";
      } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), c.failure) << c.what;
      }
      EXPECT_EQ(s.Delay, -1) << c.what << ": a failed read changed the settings";
      continue;
    }
    ParseSettingsText(c.text, s);
    EXPECT_EQ(s.Delay, c.expected.Delay) << c.what;
    EXPECT_EQ(s.ColorInterval, c.expected.ColorInterval) << c.what;
    EXPECT_EQ(s.ColorSpeed, c.expected.ColorSpeed) << c.what;
  }
}

// The first text runs out of items and the second overflows on its last one. In both, 9 and 8 were
// already readable, so storing item by item would show here; the values may be stored only after
// all three are good.
TEST(OddSettingsFiles, AFailedReadLeavesTheSettingsAsTheyWere) {
  Settings s{1, 2, 3};
  EXPECT_THROW(ParseSettingsText("9,8", s), Failure);
  EXPECT_EQ(s.Delay, 1);
  EXPECT_EQ(s.ColorInterval, 2);
  // Reuses s without resetting it, which works because the failed read before left it at 1, 2, 3.
  EXPECT_THROW(ParseSettingsText("9,8,99999", s), Failure);
  EXPECT_EQ(s.Delay, 1);
}

// Gives each test a fresh directory of its own and a real file store to read from it.
class StoreDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/glimpt-syntax-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  PosixFileStore store_;
};

TEST_F(StoreDir, ALargeFileIsReadToItsEnd) {
  const auto file = dir_ / "SAVEDELA.Y";
  // The values sit behind five million line ends, so a read that stopped at a fixed buffer size
  // would find only blank lines.
  std::ofstream(file, std::ios::binary) << std::string(5'000'000, '\n') << "7,8,9\r\n";
  Settings s;
  ParseSettingsText(store_.Read(file), s);
  EXPECT_EQ(s.Delay, 7);
  EXPECT_EQ(s.ColorSpeed, 9);
}

// Opening a FIFO for reading normally blocks until a writer comes, and none ever does here, so the
// refusal cannot depend on data arriving.
TEST_F(StoreDir, APipeOrADeviceIsRefusedWithoutWaiting) {
  const auto fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::vector<std::filesystem::path> files = {fifo};
  // A device node like /dev/zero (reading it would never end), made here.
  const auto zero = dir_ / "zero";
  // Making a device node normally needs root's rights; without them the test goes on with the FIFO
  // alone.
  if (::mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
    files.push_back(zero);
  } else {
    std::printf("no device node (%s): only the FIFO is tried\n", std::strerror(errno));
  }
  for (const auto& file : files) {
    const auto start = std::chrono::steady_clock::now();
    try {
      store_.Read(file);
      ADD_FAILURE() << file << ": read";
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), kNotARegularFile) << file;
    }
    // Timed on the steady clock, so a change of the system time cannot upset the bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << file;
  }
}

}  // namespace
}  // namespace glimpt

#include "shell/settings_file.h"

#include <string>

#include "display/failure.h"
#include "machine/number_reply.h"

namespace glimpt {

namespace {

constexpr const char* kModule = "SHELL";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {
    // A DOS end-of-file mark ends the text.
    if (const size_t eof = text_.find('\x1a'); eof != std::string_view::npos) text_ = text_.substr(0, eof);
  }

  int16_t ReadNumber() {
    while (pos_ < text_.size() && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
    if (pos_ >= text_.size()) throw Failure(kInputPastEndOfFile, kModule);
    const size_t begin = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && !IsBlank(text_[pos_]) && !IsLineEnd(text_[pos_])) ++pos_;
    const std::string_view item = text_.substr(begin, pos_ - begin);
    // The separator after the item goes with it.
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
    } else if (pos_ < text_.size() && text_[pos_] == '\r') {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else if (pos_ < text_.size() && text_[pos_] == '\n') {
      ++pos_;
    }
    return ValueOf(item);
  }

 private:
  // An item is read as a typed reply is; one that is not a number reads 0.
  static int16_t ValueOf(std::string_view item) {
    int16_t value = 0;
    switch (ParseDecimalNumber(item, value)) {
      case DecimalNumber::Number: return value;
      case DecimalNumber::Overflow: throw Failure(kOverflow, kModule);
      case DecimalNumber::NotANumber: break;
    }
    return 0;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// An editor's UTF-8 byte-order mark is no part of the first number. A
// UTF-16 file would read as numbers broken by zero bytes: it is refused.
std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return text.substr(3);
  const bool utf16_mark = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
  // Without a mark: an ASCII character with a zero byte beside it.
  const bool utf16_text = text.size() >= 2 && ((text[0] == '\0') != (text[1] == '\0')) &&
                          static_cast<unsigned char>(text[0] | text[1]) < 0x80;
  if (utf16_mark || utf16_text) throw Failure(kUtf16SettingsFile, kModule);
  return text;
}

}  // namespace

void ParseSettingsText(std::string_view text, Settings& settings) {
  ItemReader reader(WithoutByteOrderMark(text));
  // All three or none: a failure leaves settings as they were.
  Settings read;
  read.Delay = reader.ReadNumber();
  read.ColorInterval = reader.ReadNumber();
  read.ColorSpeed = reader.ReadNumber();
  settings = read;
}

std::string SettingsLine(int16_t delay, int16_t color_interval, int16_t color_speed) {
  return std::to_string(delay) + "," + std::to_string(color_interval) + "," + std::to_string(color_speed) + "\r\n";
}

// The file as the reports name it: the whole path, wherever the program runs.
static std::string ReportedPath(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(file, ec);
  return (ec ? file : whole).string();
}

void LoadSettings(Machine& m, Settings& settings, const std::filesystem::path& file) {
  m.ServiceKeyEvents();
  try {
    ParseSettingsText(m.host().Files().Read(file), settings);
  } catch (Failure& f) {
    if (f.detail().empty()) f.set_detail("cannot read the settings from " + ReportedPath(file));
    throw;
  }
  m.Trace("LoadSettings " + std::to_string(settings.Delay) + " " + std::to_string(settings.ColorInterval) + " " +
          std::to_string(settings.ColorSpeed));
}

void SaveSettings(Machine& m, int16_t delay, int16_t color_interval, int16_t color_speed,
                  const std::filesystem::path& file) {
  m.ServiceKeyEvents();
  m.Trace("SaveSettings " + std::to_string(delay) + " " + std::to_string(color_interval) + " " +
          std::to_string(color_speed));
  try {
    m.host().Files().Replace(file, SettingsLine(delay, color_interval, color_speed));
  } catch (Failure& f) {
    if (f.detail().empty()) f.set_detail("cannot write " + ReportedPath(file) + ": the settings were not saved");
    throw;
  }
}

}  // namespace glimpt

#include "shell/settings_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "display/failure.h"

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
    const std::string item(text_.substr(begin, pos_ - begin));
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
  // The number at the start of an item; 0 when it does not start with one.
  static int16_t ValueOf(const std::string& item) {
    const char* start = item.c_str();
    const bool has_digit = item.find_first_of("0123456789") != std::string::npos;
    if (!has_digit || !(std::isdigit(static_cast<unsigned char>(*start)) || *start == '-' || *start == '+' ||
                        *start == '.')) {
      return 0;
    }
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start) return 0;
    if (!std::isfinite(value) || value < -32768.5 || value > 32767.5) throw Failure(kOverflow, kModule);
    const int64_t rounded = NearestPixel(value);
    if (rounded < -32768 || rounded > 32767) throw Failure(kOverflow, kModule);
    return static_cast<int16_t>(rounded);
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

void ParseSettingsText(std::string_view text, Settings& settings) {
  ItemReader reader(text);
  settings.Delay = reader.ReadNumber();
  settings.ColorInterval = reader.ReadNumber();
  settings.ColorSpeed = reader.ReadNumber();
}

std::string SettingsLine(int16_t delay, int16_t color_interval, int16_t color_speed) {
  return std::to_string(delay) + "," + std::to_string(color_interval) + "," + std::to_string(color_speed) + "\r\n";
}

void LoadSettings(Machine& m, Settings& settings, const std::filesystem::path& file) {
  m.ServiceKeyEvents();
  ParseSettingsText(m.host().Files().Read(file), settings);
  m.Trace("LoadSettings " + std::to_string(settings.Delay) + " " + std::to_string(settings.ColorInterval) + " " +
          std::to_string(settings.ColorSpeed));
}

void SaveSettings(Machine& m, int16_t delay, int16_t color_interval, int16_t color_speed,
                  const std::filesystem::path& file) {
  m.ServiceKeyEvents();
  m.Trace("SaveSettings " + std::to_string(delay) + " " + std::to_string(color_interval) + " " +
          std::to_string(color_speed));
  m.host().Files().Replace(file, SettingsLine(delay, color_interval, color_speed));
}

}  // namespace glimpt

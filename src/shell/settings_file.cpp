#include "shell/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

[[noreturn]] void FailWithError(int error_number) { throw Failure(std::strerror(error_number), kModule); }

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

// The beginning of the file: enough for three numbers and any blanks a
// person could put around them, without reading a huge file whole.
std::string ReadFileStart(const std::filesystem::path& file) {
  constexpr size_t kMaxRead = 1 << 20;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw Failure(kFileNotFound, kModule);
    FailWithError(errno);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      FailWithError(error_number);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() >= kMaxRead) break;
  }
  ::close(fd);
  return text;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes into a file that is not a regular one (a device, a pipe) as it
// stands: renaming a new file over it would put a plain file in its place.
void WriteInPlace(const std::filesystem::path& file, const std::string& contents) {
  // Without a reader a pipe refuses at once instead of blocking.
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) FailWithError(errno);
  if (!WriteAll(fd, contents)) {
    const int error_number = errno;
    ::close(fd);
    FailWithError(error_number);
  }
  if (::close(fd) != 0) FailWithError(errno);
}

// Writes the settings file by way of a temporary file and a rename; on any
// failure the old file stays as it was and the temporary file is removed.
void ReplaceFile(const std::filesystem::path& requested, const std::string& contents) {
  std::error_code ec;
  std::filesystem::path file = requested;
  // Write where a symbolic link points, so that the link stays a link.
  if (std::filesystem::is_symlink(file, ec)) {
    const auto target = std::filesystem::canonical(file, ec);
    if (!ec) file = target;
  }
  if (const auto status = std::filesystem::status(file, ec);
      !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return WriteInPlace(file, contents);
  }
  const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
  std::string temp_name = (directory / (file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp_name.data());
  if (fd < 0) FailWithError(errno);
  auto fail = [&](int error_number) {
    ::close(fd);
    ::unlink(temp_name.c_str());
    FailWithError(error_number);
  };
  struct stat old_stat {};
  const mode_t mode = ::stat(file.c_str(), &old_stat) == 0 ? (old_stat.st_mode & 07777) : [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  if (::fchmod(fd, mode) != 0) fail(errno);
  if (!WriteAll(fd, contents)) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error_number = errno;
    ::unlink(temp_name.c_str());
    FailWithError(error_number);
  }
  if (::rename(temp_name.c_str(), file.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temp_name.c_str());
    FailWithError(error_number);
  }
  // Make the rename itself durable.
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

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
  ParseSettingsText(ReadFileStart(file), settings);
  m.Trace("LoadSettings " + std::to_string(settings.Delay) + " " + std::to_string(settings.ColorInterval) + " " +
          std::to_string(settings.ColorSpeed));
}

void SaveSettings(Machine& m, int16_t delay, int16_t color_interval, int16_t color_speed,
                  const std::filesystem::path& file) {
  m.ServiceKeyEvents();
  m.Trace("SaveSettings " + std::to_string(delay) + " " + std::to_string(color_interval) + " " +
          std::to_string(color_speed));
  ReplaceFile(file, SettingsLine(delay, color_interval, color_speed));
}

}  // namespace glimpt

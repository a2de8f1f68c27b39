#include "linux/posix_settings_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "runner/host_error.h"
#include "shell/settings_file.h"

// The installed settings' folder relative to the program's (set by the build).
#ifndef GLIMPT_SETTINGS_FROM_BINDIR
#define GLIMPT_SETTINGS_FROM_BINDIR "../share/glimpt10"
#endif

namespace glimpt {

namespace {

[[noreturn]] void CannotMake(const std::filesystem::path& file, int error_number) {
  throw HostError("cannot make " + file.string() + ": " + std::strerror(error_number));
}

// Writes all of text to fd; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return ::fsync(fd) == 0;
}

}  // namespace

bool PosixSettingsFolders::Holds(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0;
}

void PosixSettingsFolders::MakeOnce(const std::filesystem::path& file, std::string_view text) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) CannotMake(folder, ec.value());
  // The whole text goes under a name of its own first and is then linked
  // into place, which fails harmlessly for all but the first of several
  // programs started at once: nobody sees the file half-written, and
  // nothing that stands there is replaced.
  std::string temp = (folder / ("." + file.filename().string() + ".new-XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) CannotMake(file, errno);
  // The mode a plain new file gets (mkstemp's is 0600).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const bool written = WriteAll(fd, text) && ::fchmod(fd, 0666 & ~mask) == 0;
  const int write_error = errno;
  ::close(fd);
  const bool linked = written && (::link(temp.c_str(), file.c_str()) == 0 || errno == EEXIST);
  const int link_error = errno;
  ::unlink(temp.c_str());
  if (!written) CannotMake(file, write_error);
  if (!linked) CannotMake(file, link_error);
}

std::filesystem::path ShippedSettingsFile() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return {};
  return (program.parent_path() / GLIMPT_SETTINGS_FROM_BINDIR / kSettingsFileName).lexically_normal();
}

}  // namespace glimpt

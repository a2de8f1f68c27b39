#include "host/posix_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "display/failure.h"

namespace glimpt {

namespace {

constexpr const char* kModule = "SHELL";

[[noreturn]] void FailWithError(int error_number) { throw Failure(std::strerror(error_number), kModule); }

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

std::string PosixFileStore::Read(const std::filesystem::path& file) { return ReadFileStart(file); }

void PosixFileStore::Replace(const std::filesystem::path& file, std::string_view text) {
  ReplaceFile(file, std::string(text));
}

}  // namespace glimpt

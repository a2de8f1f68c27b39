#include "linux/posix_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "display/failure.h"
#include "runner/safe_output.h"

namespace glimpt {

namespace {

constexpr const char* kModule = "SHELL";

[[noreturn]] void FailWithError(int error_number) { throw Failure(std::strerror(error_number), kModule); }

// The whole file, however long: blank lines before the numbers may run to
// megabytes. Only a regular file is read; the open never waits (a FIFO
// without a writer would block it).
std::string ReadWholeFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw Failure(kFileNotFound, kModule);
    FailWithError(errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error_number = errno;
    ::close(fd);
    if (S_ISDIR(st.st_mode)) FailWithError(EISDIR);
    if (!S_ISREG(st.st_mode)) throw Failure(kNotARegularFile, kModule);
    FailWithError(error_number);
  }
  std::string text;
  text.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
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
  }
  ::close(fd);
  return text;
}

}  // namespace

std::string PosixFileStore::Read(const std::filesystem::path& file) { return ReadWholeFile(file); }

void PosixFileStore::Replace(const std::filesystem::path& file, std::string_view text) {
  try {
    WriteWholeFile(file, text);
  } catch (const OutputError& e) {
    throw Failure(e.what(), kModule);
  }
}

}  // namespace glimpt

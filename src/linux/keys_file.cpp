#include "runner/keys_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runner/host_error.h"
#include "runner/quit_signals.h"
#include "machine/machine.h"

namespace glimpt {

namespace {

// Far more than any script a person or a test writes; a device that never
// ends (/dev/zero) stops here instead of filling the memory.
constexpr size_t kMaxScriptBytes = size_t{64} << 20;

}  // namespace

std::string ReadKeysFile(const std::filesystem::path& file) {
  auto fail = [&](const std::string& why) -> HostError {
    return HostError("--keys-file: " + file.string() + ": " + why);
  };
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int error_number = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw fail(std::strerror(error_number));
  }
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
      if (text.size() > kMaxScriptBytes) {
        ::close(fd);
        throw fail("longer than 64 MiB");
      }
      continue;
    }
    if (n == 0) break;
    const int error_number = errno;
    if (error_number == EINTR || error_number == EAGAIN) {
      if (QuitSignalReceived()) {
        ::close(fd);
        throw ProgramExit{0, true};
      }
      // A writer that keeps the pipe open without writing: wait, but not
      // past a quit signal.
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 250);
      continue;
    }
    ::close(fd);
    throw fail(std::strerror(error_number));
  }
  ::close(fd);
  return text;
}

}  // namespace glimpt

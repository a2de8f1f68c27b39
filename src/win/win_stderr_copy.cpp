#include "win/win_stderr_copy.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace glimpt {

StderrCopy::StderrCopy() {
  std::fflush(stderr);
  int fd = _fileno(stderr);
  // A program started without standard error may have no stream there at all.
  if (fd < 0) {
    if (!std::freopen("NUL", "w", stderr)) return;
    fd = _fileno(stderr);
    if (fd < 0) return;
  }
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) return;
  const int write_fd = _open_osfhandle(reinterpret_cast<intptr_t>(write), _O_WRONLY | _O_BINARY);
  if (write_fd < 0) {
    CloseHandle(read);
    CloseHandle(write);
    return;
  }
  original_ = _dup(fd);
  if (_dup2(write_fd, fd) != 0) {
    _close(write_fd);
    CloseHandle(read);
    if (original_ >= 0) _close(original_);
    original_ = -1;
    return;
  }
  // Standard error's descriptor now holds the pipe's only write end.
  _close(write_fd);
  stream_fd_ = fd;
  active_ = true;
  const HANDLE out = original_ >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(original_)) : INVALID_HANDLE_VALUE;
  reader_ = std::thread([this, read, out] {
    char buffer[512];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      DWORD written = 0;
      if (out != INVALID_HANDLE_VALUE) WriteFile(out, buffer, n, &written, nullptr);
      kept_.append(buffer, n);
      if (kept_.size() > kKeptBytes) kept_.erase(0, kept_.size() - kKeptBytes);
    }
    CloseHandle(read);
  });
}

StderrCopy::~StderrCopy() { Finish(); }

std::string StderrCopy::Finish() {
  if (!active_) return kept_;
  std::fflush(stderr);
  // Closing the pipe's write end ends the reader once it has read (and
  // passed on) everything; only then may the descriptor it writes to go.
  if (original_ >= 0) {
    _dup2(original_, stream_fd_);
  } else {
    _close(stream_fd_);
  }
  reader_.join();
  if (original_ >= 0) _close(original_);
  original_ = -1;
  active_ = false;
  return kept_;
}

}  // namespace glimpt

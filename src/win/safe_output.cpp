// SafeOutput on Windows: the new contents go to a temporary file of the
// program's own beside the target ("NAME.glimpt-PID-XXXXXX"), flushed with
// FlushFileBuffers and moved over the target with MoveFileExW
// (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) only once complete,
// so a failure at any point leaves what stood at the path as it was. A
// read-only file is refused, as the file system refuses a file one may not
// write on Linux; a folder is refused; a device (NUL, CON) is written in
// place. fd_ holds a C runtime descriptor.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <random>
#include <string>

#include "runner/safe_output.h"
#include "win/win_text.h"

namespace glimpt {

namespace {

[[noreturn]] void FailWithSystem(DWORD error) { throw OutputError(SystemMessage(error)); }

std::wstring TemporaryPrefix(const std::filesystem::path& target) {
  return target.filename().wstring() + L".glimpt-";
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

SafeOutput::SafeOutput(const std::filesystem::path& target) {
  std::error_code ec;
  final_ = target;
  // Write where a symbolic link points, so that the link stays a link.
  if (std::filesystem::is_symlink(target, ec)) {
    const auto followed = std::filesystem::weakly_canonical(target, ec);
    if (!ec) final_ = followed;
  }
  const DWORD attributes = GetFileAttributesW(final_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) FailWithSystem(ERROR_ACCESS_DENIED);
    // A read-only file is the user's word that it stays as it is.
    if (attributes & FILE_ATTRIBUTE_READONLY) FailWithSystem(ERROR_ACCESS_DENIED);
    if (attributes & FILE_ATTRIBUTE_DEVICE) route_ = Route::Stream;
  }
  if (route_ == Route::Stream) {
    fd_ = _wopen(final_.c_str(), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) throw OutputError(std::strerror(errno));
    return;
  }
  RemoveStaleTemporaries(final_);
  const std::filesystem::path directory = final_.has_parent_path() ? final_.parent_path() : ".";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L"%06u", static_cast<unsigned>(random() % 1000000));
    temp_ = directory / (TemporaryPrefix(final_) + std::to_wstring(GetCurrentProcessId()) + L"-" + suffix);
    fd_ = _wopen(temp_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd_ >= 0) {
      rewritable_ = true;
      return;
    }
    if (errno != EEXIST) break;
  }
  const int error_number = errno;
  temp_.clear();
  throw OutputError(std::strerror(error_number));
}

SafeOutput::~SafeOutput() {
  if (!committed_) Abandon();
}

void SafeOutput::Abandon() noexcept {
  if (fd_ >= 0) {
    _close(fd_);
    fd_ = -1;
  }
  if (route_ == Route::Temporary && !temp_.empty()) {
    DeleteFileW(temp_.c_str());
    temp_.clear();
  }
}

void SafeOutput::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30));
    const int n = _write(fd_, bytes.data() + done, chunk);
    if (n <= 0) {
      const int error_number = n < 0 ? errno : ENOSPC;
      Abandon();
      throw OutputError(std::strerror(error_number));
    }
    done += static_cast<size_t>(n);
  }
}

void SafeOutput::Rewrite(uint64_t offset, std::string_view bytes) {
  const __int64 end = _lseeki64(fd_, 0, SEEK_CUR);
  if (!rewritable_ || end < 0 || _lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) < 0) {
    throw OutputError(std::strerror(rewritable_ ? errno : ESPIPE));
  }
  Write(bytes);
  if (_lseeki64(fd_, end, SEEK_SET) < 0) {
    const int error_number = errno;
    Abandon();
    throw OutputError(std::strerror(error_number));
  }
}

void SafeOutput::Commit() {
  if (route_ == Route::Temporary && !FlushFileBuffers(HandleOf(fd_))) {
    const DWORD error = GetLastError();
    Abandon();
    FailWithSystem(error);
  }
  if (_close(fd_) != 0) {
    const int error_number = errno;
    fd_ = -1;
    Abandon();
    throw OutputError(std::strerror(error_number));
  }
  fd_ = -1;
  if (route_ == Route::Temporary &&
      !MoveFileExW(temp_.c_str(), final_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    Abandon();
    FailWithSystem(error);
  }
  committed_ = true;
}

void WriteWholeFile(const std::filesystem::path& target, std::string_view bytes) {
  SafeOutput out(target);
  out.Write(bytes);
  out.Commit();
}

// A temporary file whose process no longer runs was left by a run killed
// outright.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
  const std::wstring prefix = TemporaryPrefix(target);
  std::error_code ec;
  std::filesystem::directory_iterator it(target.has_parent_path() ? target.parent_path() : ".", ec);
  if (ec) return;
  for (const auto& entry : it) {
    const std::wstring name = entry.path().filename().wstring();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t dash = name.find(L'-', prefix.size());
    if (dash == std::wstring::npos || dash == prefix.size() || name.size() - dash - 1 != 6) continue;
    const std::wstring digits = name.substr(prefix.size(), dash - prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const DWORD pid = static_cast<DWORD>(std::stoul(digits));
    if (pid == GetCurrentProcessId()) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    DWORD exit_code = 0;
    const bool alive = process && GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
    if (process) CloseHandle(process);
    if (!alive) DeleteFileW(entry.path().c_str());
  }
}

}  // namespace glimpt

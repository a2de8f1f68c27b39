#include "win/win_file_store.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>

#include "display/failure.h"
#include "win/win_text.h"

namespace glimpt {

namespace {

constexpr const char* kModule = "SHELL";
// Enough for three numbers and any blanks around them, without reading a huge file whole.
constexpr size_t kMaxRead = 1 << 20;

[[noreturn]] void FailWithError(DWORD error) { throw Failure(SystemMessage(error), kModule); }

// Closes a handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  // Closes now; false (with GetLastError) when closing failed.
  bool Close() {
    if (!valid()) return true;
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

bool WriteAll(HANDLE h, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, data.data() + done, chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

// A name beside the file that nothing else uses.
std::wstring TemporaryNameFor(const std::wstring& file) {
  static std::atomic<unsigned> counter{0};
  return file + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L".tmp";
}

void WriteInPlace(const std::wstring& file, std::string_view text) {
  Handle h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) FailWithError(GetLastError());
  if (!WriteAll(h.get(), text)) FailWithError(GetLastError());
  if (!h.Close()) FailWithError(GetLastError());
}

}  // namespace

std::string WinFileStore::Read(const std::filesystem::path& file) {
  Handle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) throw Failure(kFileNotFound, kModule);
    FailWithError(error);
  }
  std::string text;
  char buffer[4096];
  while (text.size() < kMaxRead) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      FailWithError(error);
    }
    if (n == 0) break;
    text.append(buffer, n);
  }
  return text;
}

void WinFileStore::Replace(const std::filesystem::path& requested, std::string_view text) {
  std::error_code ec;
  std::filesystem::path path = requested;
  // Write where a symbolic link points, so that the link stays a link.
  if (std::filesystem::is_symlink(path, ec)) {
    const auto target = std::filesystem::canonical(path, ec);
    if (!ec) path = target;
  }
  const std::wstring file = path.wstring();
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) FailWithError(ERROR_ACCESS_DENIED);
    // A read-only file is the user's word that it stays as it is.
    if (attributes & FILE_ATTRIBUTE_READONLY) FailWithError(ERROR_ACCESS_DENIED);
    if (attributes & FILE_ATTRIBUTE_DEVICE) return WriteInPlace(file, text);
  }
  const std::wstring temporary = TemporaryNameFor(file);
  Handle h(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) FailWithError(GetLastError());
  auto fail = [&](DWORD error) {
    h.Close();
    DeleteFileW(temporary.c_str());
    FailWithError(error);
  };
  if (!WriteAll(h.get(), text)) fail(GetLastError());
  if (!FlushFileBuffers(h.get())) fail(GetLastError());
  if (!h.Close()) fail(GetLastError());
  if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail(GetLastError());
  }
}

}  // namespace glimpt

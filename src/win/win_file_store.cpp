/*
 * Reads a settings file into a string and replaces it whole, turning system errors into Failure
 * under one module name. Reading goes through a handle wrapper that closes on return and on throw
 * alike; replacing is left to WriteWholeFile, whose OutputError is translated here. No state is
 * kept between calls.
 */
#include "win/win_file_store.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "display/failure.h"
#include "runner/safe_output.h"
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
    // Marking the handle invalid makes a second Close, such as the destructor's, do nothing.
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

}  // namespace

std::string WinFileStore::Read(const std::filesystem::path& file) {
  // Others may write the file meanwhile, but without FILE_SHARE_DELETE they cannot delete or
  // rename it until this handle closes.
  Handle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) throw Failure(kFileNotFound, kModule);
    FailWithError(error);
  }
  std::string text;
  char buffer[4096];
  // The size is checked before each read, so 256 full buffers of 4096 bytes stop at exactly
  // 1048576; after shorter reads the text can pass that by up to 4095 bytes.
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

void WinFileStore::Replace(const std::filesystem::path& file, std::string_view text) {
  try {
    WriteWholeFile(file, text);
  } catch (const OutputError& e) {
    throw Failure(e.what(), kModule);
  }
}

}  // namespace glimpt

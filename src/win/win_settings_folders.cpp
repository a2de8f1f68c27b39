/*
 * Finds the per-user and shipped settings locations, tests whether a file is there, and creates
 * one without overwriting an existing one. Creation writes and flushes a temporary file in the
 * destination folder, then renames it, so the final name never shows a half-written text. Failures
 * while creating are thrown as HostError, while a location that cannot be determined comes back as
 * an empty path.
 */
#include "win/win_settings_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <system_error>

#include "runner/host_error.h"
#include "shell/settings_file.h"
#include "win/win_text.h"

namespace glimpt {

namespace {

[[noreturn]] void CannotMake(const std::filesystem::path& file, DWORD error) {
  throw HostError("cannot make " + Utf8FromWide(file.wstring()) + ": " +
                  std::system_category().message(static_cast<int>(error)));
}

}  // namespace

bool WinSettingsFolders::Holds(const std::filesystem::path& file) {
  // A folder of that name counts as held too, and a failed query for whatever reason counts as
  // absent.
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WinSettingsFolders::MakeOnce(const std::filesystem::path& file, std::string_view text) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) CannotMake(folder, static_cast<DWORD>(ec.value()));
  // The whole text goes under a name of its own first and is then moved
  // into place without replacing, which fails harmlessly for all but the
  // first of several savers started at once (one per monitor).
  const std::filesystem::path temp =
      folder / (L"." + file.filename().wstring() + L".new-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64()));
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) CannotMake(file, GetLastError());
  DWORD written = 0;
  const bool whole = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                     written == text.size() && FlushFileBuffers(h);
  // Taken before CloseHandle and DeleteFileW, which may overwrite the thread's last error.
  const DWORD write_error = GetLastError();
  CloseHandle(h);
  if (!whole) {
    DeleteFileW(temp.c_str());
    CannotMake(file, write_error);
  }
  if (!MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD move_error = GetLastError();
    DeleteFileW(temp.c_str());
    // A file already there counts as success: it keeps its own text, and only this call's
    // temporary file is removed.
    if (move_error != ERROR_ALREADY_EXISTS && move_error != ERROR_FILE_EXISTS) CannotMake(file, move_error);
  }
}

std::filesystem::path WinUserSettingsFolder() {
  PWSTR app_data = nullptr;
  const bool known = SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &app_data));
  std::filesystem::path folder = known ? std::filesystem::path(app_data) / L"Glimpt10" : std::filesystem::path();
  // The buffer must be freed whether or not the lookup succeeded; a null pointer is accepted, and
  // the path above holds its own copy.
  CoTaskMemFree(app_data);
  return folder;
}

std::filesystem::path WinShippedSettingsFile() {
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  // A path too long for the buffer is cut and the returned length equals the buffer size, so
  // MAX_PATH itself already means an incomplete path.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::filesystem::path(module).parent_path() / kSettingsFileName;
}

}  // namespace glimpt

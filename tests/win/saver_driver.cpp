// A test driver for the Windows programs under Wine, for what a shell cannot
// do from outside: be the settings panel whose window the preview draws
// into, and close a window the way its close button does.
//   saver_driver preview SCR   makes a parent window, runs SCR /p <parent>,
//                              checks that it draws there, destroys the parent
//                              and expects SCR to end with exit code 0
//   saver_driver close EXE ... runs EXE with its arguments, sends its window
//                              WM_CLOSE and expects exit code 0
// Prints what it found and ends with 0 when all went as expected.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kProgramClass[] = L"Glimpt10Window";

void Pump(DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

bool Start(const std::wstring& command_line, PROCESS_INFORMATION& process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring line = command_line;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("cannot start the program (error %lu)\n", GetLastError());
    return false;
  }
  return true;
}

// Waits for the process's end and returns its exit code, or -1 when it did not end in time.
long WaitForExit(PROCESS_INFORMATION& process, DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (GetTickCount64() < end) {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      return static_cast<long>(code);
    }
    Pump(50);
  }
  TerminateProcess(process.hProcess, 99);
  return -1;
}

// The pixels of the window's middle part that are not black, as on the
// screen: another process's window shows its drawing only there.
int LitPixels(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  HDC dc = GetDC(nullptr);
  int lit = 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  for (int y = r.top + h / 4; y < r.top + h * 3 / 4; y += 4) {
    for (int x = r.left + w / 4; x < r.left + w * 3 / 4; x += 4) {
      const COLORREF c = GetPixel(dc, x, y);
      if (c != CLR_INVALID && (c & 0xFFFFFF) != 0) ++lit;
    }
  }
  ReleaseDC(nullptr, dc);
  return lit;
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(hwnd, message, w, l);
}

int Preview(const std::wstring& scr) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = L"SettingsPanelPreview";
  RegisterClassW(&wc);
  HWND parent = CreateWindowExW(0, wc.lpszClassName, L"preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 150,
                                nullptr, nullptr, wc.hInstance, nullptr);
  if (!parent) return std::printf("cannot make the parent window\n"), 1;
  PROCESS_INFORMATION process{};
  if (!Start(L"\"" + scr + L"\" /p " + std::to_wstring(reinterpret_cast<uintptr_t>(parent)), process)) return 1;
  HWND child = nullptr;
  int lit = 0;
  for (int i = 0; i < 100 && lit == 0; ++i) {
    Pump(100);
    child = FindWindowExW(parent, nullptr, kProgramClass, nullptr);
    if (child) lit = LitPixels(child);
  }
  if (!child) return std::printf("no preview window inside the parent\n"), 1;
  RECT parent_rect{}, child_rect{};
  GetClientRect(parent, &parent_rect);
  GetClientRect(child, &child_rect);
  std::printf("preview window %ldx%ld in a parent of %ldx%ld, %d lit pixels\n", child_rect.right, child_rect.bottom,
              parent_rect.right, parent_rect.bottom, lit);
  // Wine shows no child window of another process on the screen, so the
  // picture is seen only on Windows; the preview's life is checked anywhere.
  if (lit == 0) {
    using WineVersion = const char*(CDECL*)();
    const auto wine_version = reinterpret_cast<WineVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    if (!wine_version) return std::printf("the preview drew nothing\n"), 1;
    std::printf("under Wine %s the preview's picture cannot be seen from here\n", wine_version());
  }
  Pump(500);
  DestroyWindow(parent);
  const long code = WaitForExit(process, 10000);
  std::printf("exit code after the parent went: %ld\n", code);
  return code == 0 ? 0 : 1;
}

int Close(const std::wstring& command_line) {
  PROCESS_INFORMATION process{};
  if (!Start(command_line, process)) return 1;
  HWND window = nullptr;
  for (int i = 0; i < 150 && !window; ++i) {
    Pump(100);
    window = FindWindowW(kProgramClass, nullptr);
  }
  if (!window) return std::printf("no program window\n"), 1;
  Pump(1000);
  PostMessageW(window, WM_CLOSE, 0, 0);
  const long code = WaitForExit(process, 10000);
  std::printf("exit code after WM_CLOSE: %ld\n", code);
  return code == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == L"preview") return Preview(args[1]);
  if (args.size() >= 2 && args[0] == L"close") {
    std::wstring line;
    for (size_t i = 1; i < args.size(); ++i) line += (i > 1 ? L" \"" : L"\"") + args[i] + L"\"";
    return Close(line);
  }
  std::printf("usage: saver_driver preview SCR | close EXE [ARGS...]\n");
  return 2;
}

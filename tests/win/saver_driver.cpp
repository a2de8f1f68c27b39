// A test driver for the Windows programs under Wine, for what a shell cannot
// do from outside: be the screen-saver settings dialog whose little screen
// the preview draws into, read the screen back as Windows sees it, answer a
// message box, and close a window the way its close button does.
//   saver_driver preview SCR   plays the settings dialog: a window with a
//                              little screen of 152 x 112 in it, SCR /p
//                              <little screen>; expects the effects there
//                              (three colours or more), keeping to it when
//                              the dialog moves, and exit code 0 once the
//                              dialog is gone
//   saver_driver monitors      prints the monitors Windows reports, one a line
//   saver_driver pictures      checks a running SCR /s: its window covers the
//                              whole virtual screen, every monitor shows a 4:3
//                              picture between black bars, and they all show
//                              the same picture
//   saver_driver settings SCR  runs SCR /c:<a window made here>, expects its
//                              settings window owned by that window, closes
//                              it and expects exit code 0
//   saver_driver failure SCR ARGS...
//                              runs SCR ARGS, expects a message box from it
//                              with no window of its own left, prints the
//                              box's text, answers OK and expects exit code 1
//   saver_driver close EXE ... runs EXE with its arguments, sends its window
//                              WM_CLOSE and expects exit code 0
// Prints what it found and ends with 0 when all went as expected.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kProgramClass[] = L"Glimpt10Window";
// The little screen of Windows' own dialog at 100 % scaling.
constexpr int kLittleScreenWidth = 152;
constexpr int kLittleScreenHeight = 112;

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

std::wstring CommandLineOf(const std::vector<std::wstring>& args, size_t from) {
  std::wstring line;
  for (size_t i = from; i < args.size(); ++i) line += (i > from ? L" \"" : L"\"") + args[i] + L"\"";
  return line;
}

// What the screen shows in a rectangle of it (screen coordinates), as XRGB.
struct ScreenPixels {
  RECT rect{};
  std::vector<uint32_t> pixels;
  int width() const { return rect.right - rect.left; }
  int height() const { return rect.bottom - rect.top; }
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y - rect.top) * width() + (x - rect.left)]; }
};

ScreenPixels ReadScreen(const RECT& rect) {
  ScreenPixels shot;
  shot.rect = rect;
  shot.pixels.assign(static_cast<size_t>(shot.width()) * shot.height(), 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shot.width();
  info.bmiHeader.biHeight = -shot.height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width(), shot.height(), screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < shot.pixels.size(); ++i) shot.pixels[i] = p[i] & 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return shot;
}

RECT ScreenRectOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

size_t ColoursIn(const ScreenPixels& shot) { return std::set<uint32_t>(shot.pixels.begin(), shot.pixels.end()).size(); }

// The program's window of the given process: a child of parent, or a
// top-level window of its own (as the preview is under Wine).
struct FindWindowOf {
  DWORD process;
  HWND found = nullptr;
};

BOOL CALLBACK TakeIfProgramWindow(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindWindowOf*>(data);
  wchar_t name[64] = {};
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == find->process && GetClassNameW(window, name, 64) && std::wstring(name) == kProgramClass) {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND ProgramWindow(DWORD process, HWND parent) {
  FindWindowOf find{process};
  if (parent) EnumChildWindows(parent, TakeIfProgramWindow, reinterpret_cast<LPARAM>(&find));
  if (!find.found) EnumWindows(TakeIfProgramWindow, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

double CpuSeconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, message, w, l); }

// Waits up to 10 s for three colours in the little screen; returns how many it saw.
size_t WaitForColours(HWND screen) {
  size_t colours = 0;
  for (int i = 0; i < 100 && colours < 3; ++i) {
    Pump(100);
    colours = ColoursIn(ReadScreen(ScreenRectOf(screen)));
  }
  return colours;
}

int Preview(const std::wstring& scr) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW dialog_class{};
  dialog_class.lpfnWndProc = PlainProc;
  dialog_class.hInstance = instance;
  dialog_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  dialog_class.lpszClassName = L"ScreenSaverSettings";
  RegisterClassW(&dialog_class);
  WNDCLASSW screen_class = dialog_class;
  screen_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  screen_class.lpszClassName = L"LittleScreen";
  RegisterClassW(&screen_class);
  HWND dialog = CreateWindowExW(0, dialog_class.lpszClassName, L"Screen Saver Settings",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 360, 300, nullptr, nullptr, instance, nullptr);
  HWND screen = CreateWindowExW(0, screen_class.lpszClassName, nullptr, WS_CHILD | WS_VISIBLE, 90, 30,
                                kLittleScreenWidth, kLittleScreenHeight, dialog, nullptr, instance, nullptr);
  if (!dialog || !screen) return std::printf("cannot make the dialog\n"), 1;
  Pump(300);
  PROCESS_INFORMATION process{};
  if (!Start(L"\"" + scr + L"\" /p " + std::to_wstring(reinterpret_cast<uintptr_t>(screen)), process)) return 1;
  int failures = 0;
  const size_t colours = WaitForColours(screen);
  std::printf("little screen %dx%d: %zu colours\n", kLittleScreenWidth, kLittleScreenHeight, colours);
  if (colours < 3) ++failures, std::printf("the preview does not show in the little screen\n");
  const auto keeps_to_screen = [&](const char* when) {
    HWND preview = ProgramWindow(process.dwProcessId, screen);
    if (!preview) return std::printf("%s: no preview window\n", when), false;
    RECT p = ScreenRectOf(preview), s = ScreenRectOf(screen);
    if (!EqualRect(&p, &s)) {
      return std::printf("%s: the preview is at %ld,%ld %ldx%ld, the little screen at %ld,%ld %ldx%ld\n", when, p.left,
                         p.top, p.right - p.left, p.bottom - p.top, s.left, s.top, s.right - s.left, s.bottom - s.top),
             false;
    }
    return true;
  };
  if (!keeps_to_screen("at the start")) ++failures;
  // It draws little, and seldom: what it costs shows here (not judged).
  const double cpu_before = CpuSeconds(process.hProcess);
  const ULONGLONG wall_before = GetTickCount64();
  Pump(2000);
  std::printf("the preview used %.0f %% of one core\n",
              100.0 * (CpuSeconds(process.hProcess) - cpu_before) / ((GetTickCount64() - wall_before) / 1000.0));
  SetWindowPos(dialog, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump(600);
  if (!keeps_to_screen("after the dialog moved")) ++failures;
  const size_t moved_colours = WaitForColours(screen);
  if (moved_colours < 3) ++failures, std::printf("after the dialog moved the little screen shows %zu colours\n", moved_colours);
  DestroyWindow(dialog);
  const long code = WaitForExit(process, 10000);
  std::printf("exit code after the dialog went: %ld\n", code);
  if (code != 0) ++failures;
  return failures == 0 ? 0 : 1;
}

BOOL CALLBACK PrintMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
  reinterpret_cast<std::vector<RECT>*>(data)->push_back(*rect);
  return TRUE;
}

std::vector<RECT> Monitors() {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

int ListMonitors() {
  for (const RECT& m : Monitors()) std::printf("%ld,%ld %ldx%ld\n", m.left, m.top, m.right - m.left, m.bottom - m.top);
  return 0;
}

// Where a 4:3 picture goes on a monitor: as large as fits, centred.
RECT PictureOn(const RECT& m) {
  const int w = m.right - m.left, h = m.bottom - m.top;
  const int pw = w * 3 >= h * 4 ? h * 4 / 3 : w, ph = w * 3 >= h * 4 ? h : w * 3 / 4;
  const int x = m.left + (w - pw) / 2, y = m.top + (h - ph) / 2;
  return RECT{x, y, x + pw, y + ph};
}

// The picture as a grid of 32 x 24 mean grey levels, to compare pictures of different sizes.
std::vector<double> Thumbnail(const ScreenPixels& shot, const RECT& r) {
  constexpr int kW = 32, kH = 24;
  std::vector<double> cells(kW * kH, 0);
  std::vector<int> counts(kW * kH, 0);
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t c = shot.at(x, y);
      const int cell = (y - r.top) * kH / (r.bottom - r.top) * kW + (x - r.left) * kW / (r.right - r.left);
      cells[cell] += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3.0;
      ++counts[cell];
    }
  }
  for (int i = 0; i < kW * kH; ++i) cells[i] /= std::max(1, counts[i]);
  return cells;
}

// Checks the pictures once; prints what is wrong and returns false, or true.
bool PicturesRight(bool report) {
  HWND saver = FindWindowW(kProgramClass, nullptr);
  if (!saver) return report && std::printf("no screen-saver window\n"), false;
  const RECT virtual_screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                            GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                            GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  RECT covered{};
  GetWindowRect(saver, &covered);
  if (!EqualRect(&covered, &virtual_screen)) {
    return report && std::printf("the saver covers %ld,%ld %ldx%ld, not the whole virtual screen\n", covered.left,
                                 covered.top, covered.right - covered.left, covered.bottom - covered.top),
           false;
  }
  const ScreenPixels shot = ReadScreen(virtual_screen);
  bool right = true;
  std::vector<std::vector<double>> thumbnails;
  for (const RECT& m : Monitors()) {
    const RECT picture = PictureOn(m);
    int lit = 0, lit_bars = 0;
    std::set<uint32_t> colours;
    for (int y = m.top; y < m.bottom; ++y) {
      for (int x = m.left; x < m.right; ++x) {
        const uint32_t c = shot.at(x, y);
        const POINT p{x, y};
        if (PtInRect(&picture, p)) {
          lit += c != 0;
          colours.insert(c);
        } else {
          lit_bars += c != 0;
        }
      }
    }
    if (report) {
      std::printf("monitor %ld,%ld %ldx%ld: picture %ldx%ld with %d lit pixels in %zu colours, %d lit in the bars\n",
                  m.left, m.top, m.right - m.left, m.bottom - m.top, picture.right - picture.left,
                  picture.bottom - picture.top, lit, colours.size(), lit_bars);
    }
    if (lit < 20 || colours.size() < 2 || lit_bars > 0) right = false;
    thumbnails.push_back(Thumbnail(shot, picture));
  }
  // The same effect at the same moment on every monitor.
  for (size_t i = 1; i < thumbnails.size(); ++i) {
    double difference = 0;
    for (size_t c = 0; c < thumbnails[0].size(); ++c) difference += std::abs(thumbnails[i][c] - thumbnails[0][c]);
    difference /= thumbnails[0].size();
    if (report) std::printf("monitor %zu against the first: mean difference %.1f of 255\n", i + 1, difference);
    if (difference > 8) right = false;
  }
  return right;
}

int Pictures() {
  // An effect may start on a nearly black screen: up to 10 s for a picture.
  for (int i = 0; i < 20; ++i) {
    if (PicturesRight(false)) break;
    Pump(500);
  }
  return PicturesRight(true) ? 0 : 1;
}

// A message box of the process (a dialog of the system's class), or null.
struct FindBox {
  DWORD process;
  HWND box = nullptr;
};

BOOL CALLBACK TakeIfBox(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindBox*>(data);
  wchar_t name[16] = {};
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == find->process && IsWindowVisible(window) && GetClassNameW(window, name, 16) &&
      std::wstring(name) == L"#32770") {
    find->box = window;
    return FALSE;
  }
  return TRUE;
}

int Failure(const std::wstring& command_line) {
  PROCESS_INFORMATION process{};
  if (!Start(command_line, process)) return 1;
  FindBox find{process.dwProcessId};
  for (int i = 0; i < 150 && !find.box && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; ++i) {
    Pump(100);
    EnumWindows(TakeIfBox, reinterpret_cast<LPARAM>(&find));
  }
  int failures = 0;
  if (find.box) {
    wchar_t text[2048] = {};
    GetDlgItemTextW(find.box, 0xFFFF, text, 2048);  // a message box's text
    std::string utf8(4 * std::wstring(text).size() + 1, '\0');
    utf8.resize(WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr));
    std::string one_line;  // its lines on one, for the test to read
    for (char c : utf8) {
      if (c == '\n') one_line += " / ";
      else if (c != '\r') one_line += c;
    }
    std::printf("message box: %s\n", one_line.c_str());
    HWND window = ProgramWindow(process.dwProcessId, nullptr);
    if (window && IsWindowVisible(window)) ++failures, std::printf("its window is still there beside the message box\n");
    PostMessageW(find.box, WM_COMMAND, IDOK, 0);
  } else {
    ++failures;
    std::printf("no message box\n");
  }
  const long code = WaitForExit(process, 10000);
  std::printf("exit code: %ld\n", code);
  if (code != 1) ++failures;
  return failures == 0 ? 0 : 1;
}

int Settings(const std::wstring& scr) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ScreenSaverSettingsOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, wc.lpszClassName, L"Screen Saver Settings", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                               40, 360, 300, nullptr, nullptr, wc.hInstance, nullptr);
  if (!owner) return std::printf("cannot make the owner\n"), 1;
  PROCESS_INFORMATION process{};
  if (!Start(L"\"" + scr + L"\" /c:" + std::to_wstring(reinterpret_cast<uintptr_t>(owner)), process)) return 1;
  HWND window = nullptr;
  for (int i = 0; i < 150 && !window; ++i) {
    Pump(100);
    window = ProgramWindow(process.dwProcessId, nullptr);
  }
  int failures = 0;
  if (window) {
    const HWND its_owner = GetWindow(window, GW_OWNER);
    std::printf("settings window owned by %s\n", its_owner == owner ? "the window that asked" : "another window");
    if (its_owner != owner) ++failures;
    Pump(500);
    PostMessageW(window, WM_CLOSE, 0, 0);
  } else {
    ++failures;
    std::printf("no settings window\n");
  }
  const long code = WaitForExit(process, 10000);
  std::printf("exit code after WM_CLOSE: %ld\n", code);
  if (code != 0) ++failures;
  DestroyWindow(owner);
  return failures == 0 ? 0 : 1;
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
  // Screen coordinates in the screen's own pixels, as the programs use them.
  SetProcessDPIAware();
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == L"preview") return Preview(args[1]);
  if (args.size() == 1 && args[0] == L"monitors") return ListMonitors();
  if (args.size() == 1 && args[0] == L"pictures") return Pictures();
  if (args.size() == 2 && args[0] == L"settings") return Settings(args[1]);
  if (args.size() >= 2 && args[0] == L"failure") return Failure(CommandLineOf(args, 1));
  if (args.size() >= 2 && args[0] == L"close") return Close(CommandLineOf(args, 1));
  std::printf(
      "usage: saver_driver preview SCR | monitors | pictures | settings SCR | failure SCR ARGS... | close EXE [ARGS...]\n");
  return 2;
}

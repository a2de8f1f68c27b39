#include "win/win_window_host.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "display/cp437.h"
#include "display/display.h"
#include "display/frame.h"
#include "display/scaler.h"
#include "runner/host_error.h"
#include "runner/letterbox.h"
#include "runner/png_dump.h"
#include "runner/quit_signals.h"
#include "runner/real_time_pacer.h"
#include "runner/screenshot_name.h"
#include "runner/script_player.h"
#include "runner/window_scale.h"
#include "win/win_text.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace glimpt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr wchar_t kWindowClass[] = L"Glimpt10Window";
constexpr wchar_t kWindowTitle[] = L"Glimpt 10";
constexpr int kIconResource = 1;
// Unpaced, virtual frames come far faster than a screen can show them.
constexpr std::chrono::microseconds kMinUnpacedPresentInterval{1'000'000 / 70};
// The preview's pictures: a little screen need not show all 70 a second.
constexpr std::chrono::microseconds kPreviewPresentInterval{1'000'000 / 30};
// A screen saver ends on a mouse move of more than this many pixels from
// where the pointer first showed up: the first report and a little jitter
// are not a person.
constexpr int kMouseSlack = 4;

std::optional<Key> NamedKeyOf(WPARAM vk) {
  if (vk >= VK_F1 && vk <= VK_F12) return FunctionKey(static_cast<int>(vk - VK_F1) + 1);
  switch (vk) {
    case VK_RETURN: return Key::Enter;
    case VK_ESCAPE: return Key::Escape;
    case VK_TAB: return Key::Tab;
    case VK_BACK: return Key::Backspace;
    // Without Num Lock, Windows gives the keypad's cursor keys these codes too.
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_HOME: return Key::Home;
    case VK_END: return Key::End;
    case VK_PRIOR: return Key::PageUp;
    case VK_NEXT: return Key::PageDown;
    case VK_INSERT: return Key::Insert;
    case VK_DELETE: return Key::Delete;
    default: return std::nullopt;
  }
}

bool IsLetterOrDigit(WPARAM vk) { return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'); }

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

[[noreturn]] void FailToOpen(const std::string& why) {
  throw HostError("cannot open a window (" + why + "); use --headless to run without one");
}

// One picture on screen: a monitor of a screen saver, or the whole window.
struct Viewport {
  RECT area{};              // in client coordinates
  PictureRect picture{};  // in client coordinates
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;  // top-down XRGB, picture.width a row
  SharpScaler scaler;
  bool drawn = false;
};

// Wine draws a process's windows into surfaces of that process's own
// top-level windows, so a child window of another process's window (the
// settings dialog's little screen) never reaches its screen.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
  reinterpret_cast<std::vector<RECT>*>(data)->push_back(*rect);
  return TRUE;
}

}  // namespace

struct WinWindowHost::Impl {
  WinWindowKind kind = WinWindowKind::Window;
  HWND window = nullptr;
  HWND parent = nullptr;
  // Under Wine the preview is a window of its own, owned by the parent and
  // kept over it (see UnderWine); elsewhere a child of the parent.
  bool preview_on_top = false;
  RECT preview_rect{};  // where the preview was last put
  HANDLE timer = nullptr;
  bool coarse_timer = false;
  HDC memory_dc = nullptr;
  std::vector<Viewport> viewports;
  POINT virtual_origin{};  // a saver window's top left on the virtual screen
  Frame frame;
  Frame shown_frame;  // what the viewports hold, to find what changed
  uint64_t shown_generation = 0;
  bool needs_redraw = true;
  bool layout_changed = true;
  bool quit = false;
  bool paced = true;
  bool fullscreen = false;
  WINDOWPLACEMENT placement{};
  RealTimePacer pacer;
  Clock::time_point last_present;
  // Set after a Ctrl or Alt combination was taken from its key-down message,
  // so that the character message Windows makes of it is dropped.
  bool swallow_char = false;
  std::optional<POINT> first_mouse;
  int screenshot_counter = 0;
  // Print Screen presses among the messages, saved from TakeInput, which has the display.
  int screenshots_asked = 0;
  ScriptPlayer player;
  std::vector<KeyPress> pending;

  ~Impl() {
    FreeViewports();
    if (memory_dc) DeleteDC(memory_dc);
    if (window) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      DestroyWindow(window);
    }
    if (timer) CloseHandle(timer);
    if (coarse_timer) timeEndPeriod(1);
    if (kind == WinWindowKind::Saver) ShowCursor(TRUE);
  }

  void Open(const WinWindowOptions& options);
  void FreeViewports();
  void Layout();
  void Draw(const Display& d);
  void PaintAll(HDC dc);
  void PumpMessages();
  LRESULT HandleMessage(UINT message, WPARAM w, LPARAM l);
  bool HandleKeyDown(UINT message, WPARAM vk, LPARAM l);
  void HandleChar(wchar_t c);
  void ToggleFullscreen();
  void FollowParent();
  void SaveScreenshot(const Display& d);
  bool saver() const { return kind == WinWindowKind::Saver; }
};

namespace {

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* impl = reinterpret_cast<WinWindowHost::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!impl || !impl->window) {
    if (impl && message == WM_CREATE) impl->window = hwnd;
    return DefWindowProcW(hwnd, message, w, l);
  }
  return impl->HandleMessage(message, w, l);
}

void RegisterWindowClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  // The program's own icon (packaging/windows/glimpt10.rc.in), large and small.
  wc.hIcon = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 0, 0,
                                           LR_DEFAULTSIZE | LR_SHARED));
  wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                             LR_SHARED));
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&wc)) FailToOpen("RegisterClassEx: " + SystemMessage(GetLastError()));
  registered = true;
}

}  // namespace

void WinWindowHost::Impl::Open(const WinWindowOptions& options) {
  kind = options.kind;
  paced = options.paced;
  parent = options.parent;
  RegisterWindowClass();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  DWORD style = 0, ex_style = 0;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = kWindowBaseWidth, height = kWindowBaseHeight;
  switch (kind) {
    case WinWindowKind::Window: {
      RECT work{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      style = WS_OVERLAPPEDWINDOW;
      // What the work area leaves for the picture, inside the window's frame.
      RECT frame{0, 0, 0, 0};
      AdjustWindowRectEx(&frame, style, FALSE, ex_style);
      const WindowScale chosen =
          ChooseWindowScale(options.scale, (work.right - work.left) - (frame.right - frame.left),
                            (work.bottom - work.top) - (frame.bottom - frame.top));
      if (!chosen.note.empty()) std::fprintf(stderr, "glimpt10: %s\n", chosen.note.c_str());
      const int scale = chosen.scale;
      RECT r{0, 0, scale * kWindowBaseWidth, scale * kWindowBaseHeight};
      AdjustWindowRectEx(&r, style, FALSE, ex_style);
      width = r.right - r.left;
      height = r.bottom - r.top;
      x = work.left + std::max(0L, (work.right - work.left - width) / 2);
      y = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
      break;
    }
    case WinWindowKind::Saver:
      style = WS_POPUP;
      ex_style = WS_EX_TOPMOST;
      x = GetSystemMetrics(SM_XVIRTUALSCREEN);
      y = GetSystemMetrics(SM_YVIRTUALSCREEN);
      width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
      height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
      virtual_origin = POINT{x, y};
      break;
    case WinWindowKind::Preview: {
      if (!IsWindow(parent)) FailToOpen("the preview's parent window does not exist");
      RECT r{};
      GetClientRect(parent, &r);
      POINT origin{0, 0};
      preview_on_top = UnderWine();
      if (preview_on_top) {
        ClientToScreen(parent, &origin);
        style = WS_POPUP;
        ex_style = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
      } else {
        style = WS_CHILD;
      }
      x = origin.x;
      y = origin.y;
      width = r.right;
      height = r.bottom;
      preview_rect = RECT{x, y, x + width, y + height};
      break;
    }
  }
  // A window's owner that has gone meanwhile is no reason not to open.
  HWND above = kind == WinWindowKind::Saver || !IsWindow(parent) ? nullptr : parent;
  CreateWindowExW(ex_style, kWindowClass, kWindowTitle, style, x, y, width, height, above, nullptr, instance, this);
  if (!window) FailToOpen("CreateWindowEx: " + SystemMessage(GetLastError()));
  memory_dc = CreateCompatibleDC(nullptr);
  // A high-resolution timer where the system has one; else the whole
  // system's timer at 1 ms for as long as the window is open.
  timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!timer) {
    timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    coarse_timer = timeBeginPeriod(1) == TIMERR_NOERROR;
  }
  if (!timer) FailToOpen("CreateWaitableTimer: " + SystemMessage(GetLastError()));
  if (saver()) ShowCursor(FALSE);
  ShowWindow(window, kind == WinWindowKind::Window ? SW_SHOWNORMAL : kind == WinWindowKind::Saver ? SW_SHOW : SW_SHOWNA);
  if (kind != WinWindowKind::Preview) SetForegroundWindow(window);
  if (kind == WinWindowKind::Window && options.fullscreen) ToggleFullscreen();
  UpdateWindow(window);
}

void WinWindowHost::Impl::FreeViewports() {
  for (Viewport& v : viewports) {
    if (v.bitmap) DeleteObject(v.bitmap);
  }
  viewports.clear();
}

// A picture on every monitor the saver covers, else one in the whole window.
void WinWindowHost::Impl::Layout() {
  FreeViewports();
  RECT client{};
  GetClientRect(window, &client);
  std::vector<RECT> areas;
  if (saver()) {
    std::vector<RECT> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    for (RECT m : monitors) {
      OffsetRect(&m, -virtual_origin.x, -virtual_origin.y);
      RECT inside{};
      if (IntersectRect(&inside, &m, &client)) areas.push_back(inside);
    }
  }
  if (areas.empty()) areas.push_back(client);
  for (const RECT& area : areas) {
    Viewport v;
    v.area = area;
    v.picture = LetterboxRect(area.right - area.left, area.bottom - area.top);
    v.picture.x += area.left;
    v.picture.y += area.top;
    if (v.picture.width > 0 && v.picture.height > 0) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = v.picture.width;
      info.bmiHeader.biHeight = -v.picture.height;  // top-down, as the scaler writes
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      v.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (!v.bitmap) throw HostError("cannot draw the window: CreateDIBSection: " + SystemMessage(GetLastError()));
      v.bits = static_cast<uint32_t*>(bits);
    }
    viewports.push_back(v);
  }
  layout_changed = false;
  needs_redraw = true;
}

// Black around the pictures, and the pictures as last drawn.
void WinWindowHost::Impl::PaintAll(HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  HRGN bars = CreateRectRgnIndirect(&client);
  for (const Viewport& v : viewports) {
    if (!v.bitmap || !v.drawn) continue;
    HRGN picture = CreateRectRgn(v.picture.x, v.picture.y, v.picture.x + v.picture.width, v.picture.y + v.picture.height);
    CombineRgn(bars, bars, picture, RGN_DIFF);
    DeleteObject(picture);
    HGDIOBJ old = SelectObject(memory_dc, v.bitmap);
    BitBlt(dc, v.picture.x, v.picture.y, v.picture.width, v.picture.height, memory_dc, 0, 0, SRCCOPY);
    SelectObject(memory_dc, old);
  }
  FillRgn(dc, bars, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DeleteObject(bars);
}

void WinWindowHost::Impl::Draw(const Display& d) {
  if (layout_changed) Layout();
  RenderFrame(d, frame);
  // The source rows and columns that changed since the last picture.
  int top = 0, bottom = frame.height, left = 0, right = frame.width;
  const bool full = needs_redraw || shown_frame.width != frame.width || shown_frame.height != frame.height;
  if (!full) {
    top = frame.height;
    bottom = -1;
    left = frame.width;
    right = -1;
    for (int y = 0; y < frame.height; ++y) {
      const uint32_t* a = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
      const uint32_t* b = shown_frame.pixels.data() + static_cast<size_t>(y) * frame.width;
      if (std::equal(a, a + frame.width, b)) continue;
      top = std::min(top, y);
      bottom = y + 1;
      int first = 0, last = frame.width - 1;
      while (a[first] == b[first]) ++first;
      while (a[last] == b[last]) --last;
      left = std::min(left, first);
      right = std::max(right, last + 1);
    }
    if (bottom < 0) return;  // the same picture again (only the generation moved)
  }
  std::swap(shown_frame, frame);
  const Frame& source = shown_frame;
  const PixelRect changed = full ? PixelRect{0, 0, source.width, source.height}
                                 : PixelRect{left, top, right - left, bottom - top};
  HDC dc = GetDC(window);
  GdiFlush();  // nothing of GDI's may still be drawing from the bitmaps
  for (Viewport& v : viewports) {
    if (!v.bitmap) continue;
    v.scaler.Configure(source.width, source.height, v.picture.width, v.picture.height);
    // Only the output pixels that the changed source pixels cover.
    const PixelRect out = v.scaler.Scale(source.pixels.data(), source.width, v.bits, v.picture.width, changed);
    v.drawn = true;
    if (!full && !out.empty()) {
      HGDIOBJ old = SelectObject(memory_dc, v.bitmap);
      BitBlt(dc, v.picture.x + out.x, v.picture.y + out.y, out.w, out.h, memory_dc, out.x, out.y, SRCCOPY);
      SelectObject(memory_dc, old);
    }
  }
  if (full) PaintAll(dc);
  ReleaseDC(window, dc);
  needs_redraw = false;
}

void WinWindowHost::Impl::PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT WinWindowHost::Impl::HandleMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE:
      // The program ends at the next frame boundary, as Enter at the menu; the window goes with the host.
      quit = true;
      return 0;
    case WM_DESTROY:
      window = nullptr;
      quit = true;
      return 0;
    case WM_SIZE:
    case WM_DISPLAYCHANGE:
      layout_changed = true;
      needs_redraw = true;
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (layout_changed) Layout();
      PaintAll(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (HandleKeyDown(message, w, l)) return 0;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Print Screen comes as a key release only.
      if (w == VK_SNAPSHOT && kind == WinWindowKind::Window) ++screenshots_asked;
      // Releasing Alt or F10 would move the focus to the window menu.
      if (message == WM_SYSKEYUP) return 0;
      break;
    case WM_CHAR:
      if (kind == WinWindowKind::Window) HandleChar(static_cast<wchar_t>(w));
      return 0;
    case WM_SYSCHAR:
      return 0;  // Alt combinations were taken from their key-down; no beep
    case WM_SYSCOMMAND:
      if ((w & 0xFFF0) == SC_KEYMENU) return 0;
      // A screen saver is not started again over itself, nor the monitor put to sleep under it.
      if (saver() && ((w & 0xFFF0) == SC_SCREENSAVE || (w & 0xFFF0) == SC_MONITORPOWER)) return 0;
      break;
    case WM_SETCURSOR:
      if (saver()) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (saver()) {
        const POINT p{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
        if (!first_mouse) {
          first_mouse = p;
        } else if (std::abs(p.x - first_mouse->x) > kMouseSlack || std::abs(p.y - first_mouse->y) > kMouseSlack) {
          quit = true;
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (saver()) quit = true;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// True when the message was taken and must not reach DefWindowProc.
bool WinWindowHost::Impl::HandleKeyDown(UINT message, WPARAM vk, LPARAM l) {
  const bool repeat = (l & (1 << 30)) != 0;
  const bool alt = message == WM_SYSKEYDOWN ? (l & (1 << 29)) != 0 : Down(VK_MENU);
  const bool shift = Down(VK_SHIFT);
  const bool ctrl = Down(VK_CONTROL);
  if (kind == WinWindowKind::Preview) return false;
  if (saver()) {
    // Any key ends a screen saver; modifier keys alone too.
    quit = true;
    return true;
  }
  swallow_char = false;
  if (vk == VK_F4 && alt) return false;  // the system closes the window
  if (vk == VK_RETURN && alt) {
    if (!repeat) ToggleFullscreen();
    swallow_char = true;
    return true;
  }
  if (const std::optional<Key> key = NamedKeyOf(vk)) {
    pending.push_back(KeyPress{*key, 0, shift, ctrl, alt});
    // Enter, Esc, Tab and Backspace also come as characters.
    swallow_char = true;
    return true;
  }
  // Ctrl and Alt combinations give no usable character of their own.
  if ((ctrl || alt) && IsLetterOrDigit(vk)) {
    char c = static_cast<char>(vk);
    if (!shift && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    pending.push_back(KeyPress{Key::Character, c, shift, ctrl, alt});
    swallow_char = true;
    return true;
  }
  return message == WM_SYSKEYDOWN;
}

void WinWindowHost::Impl::HandleChar(wchar_t c) {
  if (std::exchange(swallow_char, false)) return;
  if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) return;
  for (char b : Cp437FromUtf8(Utf8FromWide(std::wstring_view(&c, 1)))) {
    if (static_cast<unsigned char>(b) >= 0x20) pending.push_back(KeyPress{Key::Character, b});
  }
}

void WinWindowHost::Impl::ToggleFullscreen() {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if (!fullscreen) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement) ||
        !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return;
    }
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    const RECT& m = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    fullscreen = true;
  } else {
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~WS_POPUP) | WS_OVERLAPPEDWINDOW);
    SetWindowPlacement(window, &placement);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    fullscreen = false;
  }
  layout_changed = true;
  needs_redraw = true;
}

// The preview keeps to the parent's little screen (its size; under Wine its
// place too, and whether it shows) and ends when the parent has gone.
void WinWindowHost::Impl::FollowParent() {
  if (!parent || !IsWindow(parent)) {
    quit = true;
    return;
  }
  if (!window) return;
  RECT r{};
  GetClientRect(parent, &r);
  POINT origin{0, 0};
  if (preview_on_top) ClientToScreen(parent, &origin);
  const RECT wanted{origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
  if (!EqualRect(&wanted, &preview_rect)) {
    preview_rect = wanted;
    SetWindowPos(window, nullptr, wanted.left, wanted.top, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (preview_on_top) {
    const bool parent_shown = IsWindowVisible(parent) && !IsIconic(GetAncestor(parent, GA_ROOT));
    if (parent_shown != (IsWindowVisible(window) != FALSE)) ShowWindow(window, parent_shown ? SW_SHOWNA : SW_HIDE);
  }
}

void WinWindowHost::Impl::SaveScreenshot(const Display& d) {
  const std::filesystem::path name = NextScreenshotName({}, screenshot_counter);
  try {
    WritePngScreenshot(d, name);
    std::printf("glimpt10: screenshot saved as %s\n", name.string().c_str());
    std::fflush(stdout);
  } catch (const HostError& e) {
    // A screenshot that fails must not end the program the user watches.
    std::fprintf(stderr, "glimpt10: %s\n", e.what());
  }
}

WinWindowHost::WinWindowHost(const WinWindowOptions& options, std::vector<ScriptStep> script)
    : impl_(std::make_unique<Impl>()) {
  impl_->player = ScriptPlayer(std::move(script));
  impl_->Open(options);
}

WinWindowHost::~WinWindowHost() = default;

void WinWindowHost::Present(const Display& display) {
  Impl& s = *impl_;
  if (!s.window) return;
  if (display.generation() == s.shown_generation && !s.needs_redraw && !s.layout_changed) return;
  // Nobody sees a minimised window; it is drawn again when restored.
  if (IsIconic(s.window)) return;
  const Clock::time_point now = Clock::now();
  if (!s.paced && now - s.last_present < kMinUnpacedPresentInterval) return;  // shown at a later frame
  if (s.kind == WinWindowKind::Preview && now - s.last_present < kPreviewPresentInterval) return;
  s.last_present = now;
  s.shown_generation = display.generation();
  s.Draw(display);
}

int64_t WinWindowHost::Pace(int64_t virtual_ns) {
  Impl& s = *impl_;
  if (!s.paced) return virtual_ns;
  const RealTimePacer::Step step = s.pacer.Next(virtual_ns, Clock::now());
  if (step.wait_until) {
    const Clock::time_point due = *step.wait_until;
    // Messages that come meanwhile are handled at once, so the window stays responsive.
    for (Clock::time_point t = Clock::now(); t < due && !s.quit; t = Clock::now()) {
      LARGE_INTEGER relative{};
      relative.QuadPart = -std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(due - t).count() / 100);
      if (!SetWaitableTimer(s.timer, &relative, 0, nullptr, nullptr, FALSE)) break;
      if (MsgWaitForMultipleObjects(1, &s.timer, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        s.PumpMessages();
      }
    }
  }
  return step.virtual_ns;
}

void WinWindowHost::TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) {
  Impl& s = *impl_;
  s.PumpMessages();
  for (; s.screenshots_asked > 0; --s.screenshots_asked) s.SaveScreenshot(display);
  if (s.kind == WinWindowKind::Preview) s.FollowParent();
  presses.insert(presses.end(), s.pending.begin(), s.pending.end());
  s.pending.clear();
  // After the script ends the window stays, with the user at the keys.
  s.player.AtFrameBoundary(virtual_ns, display, presses);
}

bool WinWindowHost::QuitRequested() const { return impl_->quit || impl_->player.quit() || QuitSignalReceived(); }

bool WinWindowHost::Interactive() const { return impl_->kind == WinWindowKind::Window; }

}  // namespace glimpt

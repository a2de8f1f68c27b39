#include "linux/saver_target.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "runner/host_error.h"

namespace glimpt {

std::optional<uint64_t> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars would take a sign; an id has none.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  uint64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (id == 0 || id > 0xFFFF'FFFFu) return std::nullopt;
  return id;
}

std::optional<SaverTarget> ChooseSaverTarget(const SaverRequest& request) {
  if (request.window_id) {
    const std::optional<uint64_t> id = ParseWindowId(*request.window_id);
    if (!id) {
      throw SaverTargetError("--window-id: expected an X window id such as 0x2a00007 or 44040199; got '" +
                             *request.window_id + "'");
    }
    return SaverTarget{false, *id};
  }
  if (request.environment_window && !request.environment_window->empty()) {
    const std::optional<uint64_t> id = ParseWindowId(*request.environment_window);
    if (!id) {
      throw SaverTargetError("XSCREENSAVER_WINDOW: expected an X window id such as 0x2a00007; got '" +
                             *request.environment_window + "'");
    }
    return SaverTarget{false, *id};
  }
  if (request.root) return SaverTarget{true, 0};
  return std::nullopt;
}

namespace {

struct LibraryCloser {
  void operator()(void* library) const { dlclose(library); }
};

template <typename Function>
Function Symbol(void* library, const char* name) {
  void* address = dlsym(library, name);
  if (!address) throw HostError(std::string("cannot use the X display: libX11 lacks ") + name);
  return reinterpret_cast<Function>(address);
}

// Set by the error handler below while a window is looked up.
bool x_request_failed = false;

int NoteXError(void*, void*) {
  x_request_failed = true;
  return 0;
}

std::string HexId(uint64_t id) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
  return text;
}

}  // namespace

uint64_t SaverWindowId(const SaverTarget& target) {
  // Xlib's types, as far as these calls need them: Display is opaque, Window
  // an unsigned long, XWindowAttributes only written (a generous buffer).
  using OpenDisplay = void* (*)(const char*);
  using DefaultRootWindow = unsigned long (*)(void*);
  using GetWindowAttributes = int (*)(void*, unsigned long, void*);
  using ErrorHandler = int (*)(void*, void*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  using Sync = int (*)(void*, int);
  using CloseDisplay = int (*)(void*);

  const std::unique_ptr<void, LibraryCloser> x11(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL));
  if (!x11) {
    const char* why = dlerror();
    throw HostError(std::string("cannot use the X display: cannot load libX11 (") + (why ? why : "unknown") + ")");
  }
  const auto open_display = Symbol<OpenDisplay>(x11.get(), "XOpenDisplay");
  const auto default_root_window = Symbol<DefaultRootWindow>(x11.get(), "XDefaultRootWindow");
  const auto get_window_attributes = Symbol<GetWindowAttributes>(x11.get(), "XGetWindowAttributes");
  const auto set_error_handler = Symbol<SetErrorHandler>(x11.get(), "XSetErrorHandler");
  const auto sync = Symbol<Sync>(x11.get(), "XSync");
  const auto close_display = Symbol<CloseDisplay>(x11.get(), "XCloseDisplay");

  void* display = open_display(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    throw HostError(std::string("cannot open the X display '") + (name ? name : "") + "'");
  }
  uint64_t id = 0;
  bool exists = true;
  if (target.root_window) {
    id = default_root_window(display);
  } else {
    // Xlib's own handler would end the process on an unknown window.
    id = target.window_id;
    alignas(16) unsigned char attributes[512];
    x_request_failed = false;
    const ErrorHandler previous = set_error_handler(NoteXError);
    exists = get_window_attributes(display, static_cast<unsigned long>(id), attributes) != 0;
    sync(display, 0);
    set_error_handler(previous);
    exists = exists && !x_request_failed;
  }
  close_display(display);
  if (!exists) throw HostError("there is no X window " + HexId(id) + " to draw into");
  return id;
}

int MonitorIndexAt(const std::vector<MonitorRect>& monitors, int x, int y) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    const MonitorRect& r = monitors[i];
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return static_cast<int>(i);
  }
  return 0;
}

namespace {

// Xinerama's record of a monitor, as libXinerama lays it out.
struct XineramaScreenInfo {
  int screen_number;
  short x_org, y_org, width, height;
};

// The monitors of the display, when Xinerama is there and active.
std::vector<MonitorRect> XineramaMonitors(void* display) {
  using IsActive = int (*)(void*);
  using QueryScreens = XineramaScreenInfo* (*)(void*, int*);
  using Free = int (*)(void*);
  std::vector<MonitorRect> monitors;
  // Stays loaded: the display keeps the extension's hooks, which XCloseDisplay calls.
  static void* const xinerama = dlopen("libXinerama.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xinerama) return monitors;
  const auto is_active = reinterpret_cast<IsActive>(dlsym(xinerama, "XineramaIsActive"));
  const auto query_screens = reinterpret_cast<QueryScreens>(dlsym(xinerama, "XineramaQueryScreens"));
  const auto x_free = reinterpret_cast<Free>(dlsym(xinerama, "XFree"));
  if (!is_active || !query_screens || !x_free || !is_active(display)) return monitors;
  int count = 0;
  XineramaScreenInfo* screens = query_screens(display, &count);
  if (!screens) return monitors;
  for (int i = 0; i < count; ++i) monitors.push_back({screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height});
  x_free(screens);
  return monitors;
}

}  // namespace

int SaverScreenPosition(const SaverTarget& target) {
  using OpenDisplay = void* (*)(const char*);
  using DefaultScreen = int (*)(void*);
  using ScreenCount = int (*)(void*);
  using RootWindow = unsigned long (*)(void*, int);
  using GetGeometry = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                              unsigned*);
  using TranslateCoordinates = int (*)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*);
  using ErrorHandler = int (*)(void*, void*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  using Sync = int (*)(void*, int);
  using CloseDisplay = int (*)(void*);

  const std::unique_ptr<void, LibraryCloser> x11(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL));
  if (!x11) return 0;  // SaverWindowId reports it when the window opens
  const auto open_display = Symbol<OpenDisplay>(x11.get(), "XOpenDisplay");
  const auto default_screen = Symbol<DefaultScreen>(x11.get(), "XDefaultScreen");
  const auto screen_count = Symbol<ScreenCount>(x11.get(), "XScreenCount");
  const auto root_window = Symbol<RootWindow>(x11.get(), "XRootWindow");
  const auto get_geometry = Symbol<GetGeometry>(x11.get(), "XGetGeometry");
  const auto translate = Symbol<TranslateCoordinates>(x11.get(), "XTranslateCoordinates");
  const auto set_error_handler = Symbol<SetErrorHandler>(x11.get(), "XSetErrorHandler");
  const auto sync = Symbol<Sync>(x11.get(), "XSync");
  const auto close_display = Symbol<CloseDisplay>(x11.get(), "XCloseDisplay");

  void* display = open_display(nullptr);
  if (!display) return 0;  // as above
  int position = default_screen(display);
  if (!target.root_window) {
    unsigned long root = 0, child = 0;
    int x = 0, y = 0, root_x = 0, root_y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    x_request_failed = false;
    const ErrorHandler previous = set_error_handler(NoteXError);
    const bool known =
        get_geometry(display, static_cast<unsigned long>(target.window_id), &root, &x, &y, &width, &height, &border,
                     &depth) != 0 &&
        translate(display, static_cast<unsigned long>(target.window_id), root, 0, 0, &root_x, &root_y, &child) != 0;
    sync(display, 0);
    set_error_handler(previous);
    if (known && !x_request_failed) {
      for (int screen = 0; screen < screen_count(display); ++screen) {
        if (root_window(display, screen) == root) position = screen;
      }
      const int middle_x = root_x + static_cast<int>(width / 2);
      const int middle_y = root_y + static_cast<int>(height / 2);
      position += MonitorIndexAt(XineramaMonitors(display), middle_x, middle_y);
    }
  }
  close_display(display);
  return position;
}

namespace {

// Xlib's XErrorEvent, field for field.
struct XErrorEvent {
  int type;
  void* display;
  unsigned long resourceid;
  unsigned long serial;
  unsigned char error_code;
  unsigned char request_code;
  unsigned char minor_code;
};

constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kBadDrawable = 9;

using XErrorHandler = int (*)(void*, XErrorEvent*);
XErrorHandler xlib_error_handler = nullptr;
bool saver_window_vanished = false;

int OnXError(void* display, XErrorEvent* error) {
  if (error->error_code == kBadWindow || error->error_code == kBadDrawable) saver_window_vanished = true;
  // Once the window has gone, whatever still referred to it fails too.
  if (saver_window_vanished) return 0;
  return xlib_error_handler ? xlib_error_handler(display, error) : 0;
}

}  // namespace

void TreatAVanishedWindowAsTheEnd() {
  using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
  // Stays loaded for the life of the process: the handler is libX11's state.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return;  // SaverWindowId reports it when the window opens
  const auto set_error_handler = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
  if (!set_error_handler) return;
  const XErrorHandler previous = set_error_handler(OnXError);
  if (previous != OnXError) xlib_error_handler = previous;
}

bool SaverWindowVanished() { return saver_window_vanished; }

std::vector<std::string> WithDoubleDashSaverOptions(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i == 0) {
      arguments.emplace_back(a);
    } else if (a == "-root" || a == "-window" || a == "-fps") {
      arguments.push_back("-" + std::string(a));
    } else if (a == "-window-id" || a.starts_with("-window-id=")) {
      arguments.push_back("-" + std::string(a));
    } else if (a == "-install" || a.starts_with("-visual=")) {
      // Colormaps and visuals are xscreensaver's business here: nothing to do.
    } else if (a == "-visual") {
      ++i;  // and its value
    } else {
      arguments.emplace_back(a);
    }
  }
  return arguments;
}

}  // namespace glimpt

#include "linux/saver_target.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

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

// Set by the error handler below while a window is looked up.
bool x_request_failed = false;

int NoteXError(::Display*, XErrorEvent*) {
  x_request_failed = true;
  return 0;
}

// Asks of the display what ask() asks; false when the server answered with
// an error (an unknown window), which Xlib's own handler would make the end
// of the process.
template <typename Ask>
bool AskWithoutDying(::Display* display, Ask ask) {
  XSync(display, False);
  x_request_failed = false;
  const XErrorHandler previous = XSetErrorHandler(NoteXError);
  const bool answered = ask();
  XSync(display, False);
  XSetErrorHandler(previous);
  return answered && !x_request_failed;
}

std::string HexId(uint64_t id) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
  return text;
}

}  // namespace

uint64_t SaverWindowId(const SaverTarget& target) {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    throw HostError(std::string("cannot open the X display '") + (name ? name : "") + "'");
  }
  if (target.root_window) {
    const uint64_t root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
  }
  const auto window = static_cast<Window>(target.window_id);
  XWindowAttributes attributes{};
  const bool exists =
      AskWithoutDying(display, [&] { return XGetWindowAttributes(display, window, &attributes) != 0; });
  XCloseDisplay(display);
  if (!exists) throw HostError("there is no X window " + HexId(target.window_id) + " to draw into");
  // Such a window takes the pointer and the keys, but has no pixels at all.
  if (attributes.c_class == InputOnly) {
    throw HostError("the X window " + HexId(target.window_id) +
                    " is an input-only window: it has nothing to draw into");
  }
  return target.window_id;
}

int MonitorIndexAt(const std::vector<MonitorRect>& monitors, int x, int y) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    const MonitorRect& r = monitors[i];
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return static_cast<int>(i);
  }
  return 0;
}

namespace {

// libXinerama's record of a monitor. The library is loaded when asked for,
// as SDL loads it, rather than made a dependency of the build and the
// package for this one question.
struct XineramaScreenInfo {
  int screen_number;
  short x_org, y_org, width, height;
};

// The monitors of the display, when Xinerama is there and active.
std::vector<MonitorRect> XineramaMonitors(::Display* display) {
  using IsActive = Bool (*)(::Display*);
  using QueryScreens = XineramaScreenInfo* (*)(::Display*, int*);
  std::vector<MonitorRect> monitors;
  // Stays loaded: the display keeps the extension's hooks, which XCloseDisplay calls.
  static void* const xinerama = dlopen("libXinerama.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xinerama) return monitors;
  const auto is_active = reinterpret_cast<IsActive>(dlsym(xinerama, "XineramaIsActive"));
  const auto query_screens = reinterpret_cast<QueryScreens>(dlsym(xinerama, "XineramaQueryScreens"));
  if (!is_active || !query_screens || !is_active(display)) return monitors;
  int count = 0;
  XineramaScreenInfo* screens = query_screens(display, &count);
  if (!screens) return monitors;
  for (int i = 0; i < count; ++i) monitors.push_back({screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height});
  XFree(screens);
  return monitors;
}

}  // namespace

int SaverScreenPosition(const SaverTarget& target) {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;  // SaverWindowId reports it when the window opens
  int position = DefaultScreen(display);
  if (!target.root_window) {
    const auto window = static_cast<Window>(target.window_id);
    Window root = 0, child = 0;
    int x = 0, y = 0, root_x = 0, root_y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    const bool known = AskWithoutDying(display, [&] {
      return XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) != 0 &&
             XTranslateCoordinates(display, window, root, 0, 0, &root_x, &root_y, &child) != 0;
    });
    if (known) {
      for (int screen = 0; screen < ScreenCount(display); ++screen) {
        if (RootWindow(display, screen) == root) position = screen;
      }
      const int middle_x = root_x + static_cast<int>(width / 2);
      const int middle_y = root_y + static_cast<int>(height / 2);
      position += MonitorIndexAt(XineramaMonitors(display), middle_x, middle_y);
    }
  }
  XCloseDisplay(display);
  return position;
}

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

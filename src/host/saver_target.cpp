/*
 * Works out which X window a screen saver should draw into. ChooseSaverTarget picks one source
 * from the request and checks its text, and SaverWindowId then asks the X server for the root
 * window's id or whether the given window exists. Malformed ids throw SaverTargetError, trouble
 * with X throws HostError. libX11 is loaded at run time and let go again before SaverWindowId
 * returns. WithDoubleDashSaverOptions separately rewrites single-dash saver options to the
 * double-dash spelling.
 */
#include "host/saver_target.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/host_error.h"

namespace glimpt {

std::optional<uint64_t> ParseWindowId(std::string_view text) {
  int base = 10;
  // A bare "0x" is too short to count as a prefix; it is then read as decimal, stops at the x and
  // is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars would take a sign; an id has none.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  uint64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  // The whole text must be a number: "12ab" stops after 12 and is refused, as is a value too big
  // for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // X ids fit in 32 bits, and 0 is X's None.
  if (id == 0 || id > 0xFFFF'FFFFu) return std::nullopt;
  return id;
}

// The first source present wins: the explicit id, then the environment, then root. A malformed id
// throws rather than falling through to the next source. An empty result means that no saver
// window was asked for.
std::optional<SaverTarget> ChooseSaverTarget(const SaverRequest& request) {
  if (request.window_id) {
    const std::optional<uint64_t> id = ParseWindowId(*request.window_id);
    if (!id) {
      throw SaverTargetError("--window-id: expected an X window id such as 0x2a00007 or 44040199; got '" +
                             *request.window_id + "'");
    }
    return SaverTarget{false, *id};
  }
  // An empty variable counts as unset, whereas an empty explicit id is an error.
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

// Closes the library on each way out of SaverWindowId, exceptions included.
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

// Xlib passes a handler no user data, hence the global flag. Returning lets the process go on
// after the error.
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
  // The symbols are all looked up before the display is opened, so a missing one throws with no
  // connection left open.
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
    // The handler is global to Xlib, so the previous one is put back after the check.
    const ErrorHandler previous = set_error_handler(NoteXError);
    exists = get_window_attributes(display, static_cast<unsigned long>(id), attributes) != 0;
    // Waits until the server has handled the requests, so that a late error still reaches
    // NoteXError.
    sync(display, 0);
    set_error_handler(previous);
    exists = exists && !x_request_failed;
  }
  // Closed before the throw below, which would otherwise leak the connection.
  close_display(display);
  if (!exists) throw HostError("there is no X window " + HexId(id) + " to draw into");
  return id;
}

std::vector<std::string> WithDoubleDashSaverOptions(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i > 0 && a == "-root") {
      arguments.emplace_back("--root");
    } else if (i > 0 && (a == "-window-id" || a.starts_with("-window-id="))) {
      // "-window-id=7" becomes "--window-id=7". A value given as a separate argument passes
      // through unchanged, and so does the program name at index 0.
      arguments.push_back("-" + std::string(a));
    } else {
      arguments.emplace_back(a);
    }
  }
  return arguments;
}

}  // namespace glimpt

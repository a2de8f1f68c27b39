#include "linux/x11_errors.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace glimpt {

namespace {

XErrorHandler next_error_handler = nullptr;
unsigned long watched_window = 0;
bool watched_window_vanished = false;

int OnXError(::Display* display, XErrorEvent* error) {
  if (watched_window != 0 && error->resourceid == watched_window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    watched_window_vanished = true;
  }
  // Once the window has gone, whatever still referred to it fails too.
  if (watched_window_vanished) return 0;
  return next_error_handler ? next_error_handler(display, error) : 0;
}

std::function<void()> finish_on_connection_end;

[[noreturn]] int OnXConnectionEnd(::Display* display) {
  static bool ending = false;
  if (!ending) {
    ending = true;
    const char* name = display ? DisplayString(display) : nullptr;
    std::fprintf(stderr, "glimpt10: the connection to the X display %s ended (the server went away, or another "
                 "program cut this one off)\n", name ? name : "");
    std::fflush(stderr);
    if (finish_on_connection_end) {
      try {
        finish_on_connection_end();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "glimpt10: %s\n", e.what());
      } catch (...) {
        // A quit signal cut a slow write short (ProgramExit): as the user asked.
      }
    }
  }
  std::fflush(nullptr);
  // Xlib would call exit() after this handler: nothing of the program's
  // own may run its destructors while Xlib is inside a call.
  std::_Exit(1);
}

}  // namespace

void NoteVanishedWindowsFromNowOn() {
  const XErrorHandler previous = XSetErrorHandler(OnXError);
  if (previous != OnXError) next_error_handler = previous;
}

void WatchForTheEndOf(unsigned long window) {
  watched_window = window;
  watched_window_vanished = false;
}

bool WatchedWindowVanished() { return watched_window_vanished; }

void FinishWhenTheXConnectionEnds(std::function<void()> finish) {
  finish_on_connection_end = std::move(finish);
  XSetIOErrorHandler(OnXConnectionEnd);
}

}  // namespace glimpt

/*
 * Looks up the X window behind an SDL window and moves or sizes it where the window has nobody
 * else to do so. Both entry points first ask SDL for the window's system handles and stop if it is
 * not X11's. The placing one then looks on the root window for a window manager, and without one
 * goes through SDL for a windowed window and straight to Xlib for a full-screen one.
 */
#include "linux/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace glimpt {

namespace {

// A window manager of our time names its check window on the root window.
bool HasWindowManager(::Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data);
  // A missing property also answers Success, with type None and no items, so the status alone
  // proves nothing.
  const bool found = status == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

}  // namespace

unsigned long X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version to learn which layout of the struct the caller has, so it must be set
  // before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

void PlaceWithoutWindowManager(SDL_Window* window, const SDL_Rect& windowed) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* display = info.info.x11.display;
  if (HasWindowManager(display)) return;
  if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
    // SDL resizes a window it takes to be windowed.
    SDL_SetWindowSize(window, windowed.w, windowed.h);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
    return;
  }
  SDL_Rect screen{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen) != 0 || screen.w <= 0 || screen.h <= 0) return;
  // X refuses a width or height of 0, hence the check of the bounds before this.
  XMoveResizeWindow(display, info.info.x11.window, screen.x, screen.y, static_cast<unsigned>(screen.w),
                    static_cast<unsigned>(screen.h));
  XFlush(display);
}

}  // namespace glimpt

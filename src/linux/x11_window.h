// An SDL window's X11 side: its X window, and what needs doing by hand
// where no window manager runs (a bare X server, as a kiosk's or a test's).
#pragma once

struct SDL_Rect;
struct SDL_Window;

namespace glimpt {

// The X window of an SDL window; 0 when it is not X11's.
unsigned long X11WindowOf(SDL_Window* window);

// Without a window manager nobody makes a full-screen window cover the
// screen, nor gives it back its size after: SDL takes it for the size it
// asked while the X window keeps the one it had, and part of the picture
// never shows. There the X window is placed over its display when full
// screen, else at `windowed` (where it was before); with a window manager,
// or not on X11, nothing is done.
void PlaceWithoutWindowManager(SDL_Window* window, const SDL_Rect& windowed);

}  // namespace glimpt

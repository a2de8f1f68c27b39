// What an SDL window on X11 needs done by hand where no window manager runs
// (a bare X server, as a kiosk's or a test's).
#pragma once

#include <SDL.h>

namespace glimpt {

// Without a window manager nobody makes a full-screen window cover the
// screen, nor gives it back its size after: SDL takes it for the size it
// asked while the X window keeps the one it had, and part of the picture
// never shows. There the X window is placed over its display when full
// screen, else at `windowed` (where it was before); with a window manager,
// or not on X11, nothing is done.
void PlaceWithoutWindowManager(SDL_Window* window, const SDL_Rect& windowed);

}  // namespace glimpt

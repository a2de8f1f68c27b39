// What the window does when X takes its window or its connection away.
// Xlib's own handlers end the process on the spot, losing what is being
// recorded and leaving temporary files behind.
#pragma once

#include <functional>

namespace glimpt {

// From now on an X error about the watched window (BadWindow, BadDrawable)
// is no error but a sign that the window has gone: another program
// destroyed it (a screen saver does, right after it tells the program to
// end). What else still referred to it fails too, quietly. Every other
// error still ends the process as Xlib's own handler does. Call before
// SDL's video starts: SDL hands the errors it does not want on to the
// handler it found.
void NoteVanishedWindowsFromNowOn();
// The X window to watch; 0 for none. Watching a window clears what was noted of the last.
void WatchForTheEndOf(unsigned long window);
// True once the watched window has gone.
bool WatchedWindowVanished();

// When the connection to the X server ends (the server went away, or another
// program cut this client off) Xlib ends the process from inside the call
// that found out. Before it does, this says why on standard error, runs
// finish (which must not use X; its errors are reported too) and ends the
// process with exit code 1. Call after SDL's video has started, which sets
// a handler of its own; an empty finish leaves nothing to finish.
void FinishWhenTheXConnectionEnds(std::function<void()> finish);

}  // namespace glimpt

// What the virtual PC needs of a host (the window, the headless runner or a
// test double).
//
// The contract. The machine drives a host at frame boundaries of virtual
// time, and at each boundary in this order:
//   1. Present(display)   the picture of the boundary;
//   2. Pace(now)          may move virtual time on, never back;
//   3. TakeInput(now, display, presses), with the time Pace gave;
//   4. QuitRequested().
// Each call is given what it needs: a host keeps no pointer into the machine
// from one call to the next. The one drive outside a boundary is the last
// Present of a failure report. The queries (QuitRequested, HasF11Key,
// Interactive, Files) may be asked at any time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/file_store.h"
#include "machine/keys.h"

namespace glimpt {

class Display;

class Host {
 public:
  virtual ~Host() = default;
  // Shows the display's shown picture; called at every frame boundary, so a
  // host compares Display::generation() and skips unchanged pictures.
  virtual void Present(const Display& display) = 0;
  // Waits until real time has caught up with virtual_ns and returns the
  // virtual time to go on from: virtual_ns, or later when the host has fallen
  // far behind. A host without pacing returns virtual_ns at once.
  virtual int64_t Pace(int64_t virtual_ns) = 0;
  // Appends the key presses that arrived since the last call; virtual_ns is
  // the time of this boundary (after Pace) and display the picture just
  // presented, for what input does with it (screenshots, a script's dumps).
  virtual void TakeInput(int64_t virtual_ns, const Display& display, std::vector<KeyPress>& presses) = 0;
  // True once the program should end as if Enter were pressed at the menu
  // (window closed, key script done).
  virtual bool QuitRequested() const = 0;
  // A hint, given just before a frame boundary: nothing the program shows
  // can change before the next key press, so the boundary's Pace may wait
  // for a key (or for whatever makes the host draw again) instead of for
  // its time, and then go on from real time. A host whose keys come at
  // virtual times (a key script) must pace as usual.
  virtual void IdleUntilKey() {}
  // True when the keyboard has an F11 key.
  virtual bool HasF11Key() const { return true; }
  // True when a person watches the screen, so a failure report waits for a key.
  virtual bool Interactive() const { return false; }
  // The store that holds the settings file.
  virtual FileStore& Files() = 0;
};

// A sink for the trace: one line per service call of the shell or an effect.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // Takes one line, without its line end.
  virtual void WriteLine(const std::string& line) = 0;
};

}  // namespace glimpt

// Saver mode: the X window the program draws into when a screen saver runs
// it, by the conventions of xscreensaver's programs — `--root` (the saver's
// window from $XSCREENSAVER_WINDOW, else the root window), `--window-id ID`,
// or $XSCREENSAVER_WINDOW alone.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glimpt {

// A window id or option value that cannot be used; what() is the message for the user.
class SaverTargetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An X window id as screen savers hand it over: hexadecimal with 0x
// ("0x2a00007") or decimal ("44040199"). nullopt for anything else, for 0
// (no window) and for values beyond 32 bits.
std::optional<uint64_t> ParseWindowId(std::string_view text);

struct SaverRequest {
  bool root = false;                              // --root
  std::optional<std::string> window_id;           // --window-id
  std::optional<std::string> environment_window;  // $XSCREENSAVER_WINDOW, when set
};

// The window of saver mode: a given window, or the root window of the default
// screen (looked up when the window opens, see SaverWindowId).
struct SaverTarget {
  bool root_window = false;
  uint64_t window_id = 0;  // when not root_window
};

// Where saver mode draws: --window-id first, then $XSCREENSAVER_WINDOW (set
// and not empty), then the root window for --root. nullopt when none of them
// asks for saver mode. Throws SaverTargetError for an id that is not one.
std::optional<SaverTarget> ChooseSaverTarget(const SaverRequest& request);

// The id of the target's window on the X display that $DISPLAY names: the
// root window of the default screen, or the given window once it is known to
// exist there and to have pixels to draw on (not an InputOnly window).
// Throws HostError.
uint64_t SaverWindowId(const SaverTarget& target);

// The position of the target's screen among the screens of the display,
// counted from 0: the number of the X screen its window is on, plus the
// number of the monitor (in the order Xinerama lists them) that holds the
// middle of the window, when a screen has several. xscreensaver starts one
// program per screen and per monitor; each gets its own number. Throws HostError.
int SaverScreenPosition(const SaverTarget& target);

// A monitor's place on its screen, as Xinerama reports it.
struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// The number of the first monitor that holds the point, 0 when none does.
int MonitorIndexAt(const std::vector<MonitorRect>& monitors, int x, int y);

// The command line with xscreensaver's single-dash spellings -root,
// -window, -window-id (also -window-id=ID) and -fps written with two dashes,
// and -install and -visual VISUAL (also -visual=VISUAL), which stock programs
// take and this one has no use for, left out.
std::vector<std::string> WithDoubleDashSaverOptions(int argc, const char* const* argv);

}  // namespace glimpt

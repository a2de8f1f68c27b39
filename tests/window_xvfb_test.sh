#!/usr/bin/env bash
# The real window under Xvfb: real key presses through the X server, the
# picture in the window against the headless dump of the same screen, and a
# clean exit (code 0) when the window is closed.
# Usage: window_xvfb_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
# Under AddressSanitizer the X11 path leaks 1 KiB inside libdbus.
export LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

for tool in Xvfb xdotool xwd xwininfo /usr/bin/convert /usr/bin/compare python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (install xvfb xdotool x11-apps x11-utils imagemagick)"; exit 77; }
done

work=$(mktemp -d /tmp/glimpt-window-XXXXXX)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- An X server of our own on a free display number ---
. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb
export SDL_VIDEODRIVER=x11

new_run_dir() {
  local dir="$work/$1"
  mkdir -p "$dir"
  printf '1000,20,5\r\n' >"$dir/SAVEDELA.Y"
  echo "$dir"
}

# --- The headless dumps of the screens the window will show ---
headless=$(new_run_dir headless)
(cd "$headless" && SDL_VIDEODRIVER=dummy "$binary" --headless \
  --keys 'wait:10f shot:menu.png F11 wait:10f a "250" Enter wait:10f shot:settings.png quit') ||
  fail "headless run exited with $?"

# --- The window ---
run=$(new_run_dir window)
(cd "$run" && exec "$binary" >"$run/stdout" 2>"$run/stderr") &
program_pid=$!
window_id=$(timeout 20 xdotool search --sync --name '^Glimpt 10$' | head -n 1) || true
if [ -z "$window_id" ]; then
  cat "$run/stderr" >&2
  echo "FAIL: no window appeared" >&2
  exit 1
fi

read -r window_width window_height < <(xwininfo -id "$window_id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
[ "$window_width" -eq 1280 ] && [ "$window_height" -eq 960 ] ||
  fail "the window is ${window_width}x$window_height, not twice 640 x 480"

# The picture at 4:3, as large as fits, centred (as the program places it).
if [ $((window_width * 3)) -ge $((window_height * 4)) ]; then
  picture_height=$window_height
  picture_width=$((window_height * 4 / 3))
else
  picture_width=$window_width
  picture_height=$((window_width * 3 / 4))
fi
picture_x=$(((window_width - picture_width) / 2))
picture_y=$(((window_height - picture_height) / 2))

# Takes a screenshot of the window into $work/NAME.png.
screenshot() {
  xwd -silent -id "$window_id" -out "$work/$1.xwd" && /usr/bin/convert "$work/$1.xwd" "$work/$1.png"
}

# The RMS difference (0 to 1) of the window's picture and a headless dump,
# both averaged down to one value per text cell, so that the scaling of the
# window does not count.
difference() {
  /usr/bin/convert "$work/$1.png" -crop "${picture_width}x${picture_height}+${picture_x}+${picture_y}" +repage \
    -scale '80x25!' "$work/$1-cells.png"
  /usr/bin/convert "$2" -scale '80x25!' "$work/$1-expected-cells.png"
  # compare's exit code says whether the pictures differ at all; the figure is what counts.
  { /usr/bin/compare -metric RMSE "$work/$1-cells.png" "$work/$1-expected-cells.png" null: 2>&1 || true; } |
    sed -n 's/.*(\(.*\)).*/\1/p'
}

# Waits (up to 10 s) until the window shows the screen of a dump.
expect_screen() {
  local name=$1 dump=$2 d=1
  for _ in $(seq 50); do
    sleep 0.2
    screenshot "$name" || continue
    d=$(difference "$name" "$dump")
    if python3 -c "import sys; sys.exit(0 if float('$d') < 0.02 else 1)"; then
      echo "$name: the window shows the headless picture (difference $d)"
      return 0
    fi
  done
  fail "$name: the window does not show the headless picture (difference $d)"
  return 1
}

expect_screen menu "$headless/menu.png" || true

# The picture is the sharp, area-weighted scaling of the screen: every pixel
# within one level of the exact area average (nearest neighbour is off by 2.5
# on average, by 53 at the 99th percentile, at this size).
if [ -f "$work/menu.png" ]; then
  /usr/bin/convert "$work/menu.png" -crop "${picture_width}x${picture_height}+${picture_x}+${picture_y}" +repage \
    -depth 8 "rgb:$work/menu-window.rgb"
  /usr/bin/convert "$headless/menu.png" -depth 8 "rgb:$work/menu-screen.rgb"
  read -r mean p99 _ < <(python3 "$source_dir/tests/lib/picture_compare.py" window "$work/menu-window.rgb" \
    "$picture_width" "$picture_height" "$work/menu-screen.rgb" 720 400)
  python3 -c "import sys; sys.exit(0 if $mean <= 0.1 and $p99 <= 1 else 1)" ||
    fail "the menu in the window is not the area-weighted scaling of the screen (luma difference mean $mean, p99 $p99)"
fi

# The comparison tells the screens apart.
if [ -f "$work/menu.png" ]; then
  d=$(difference menu "$headless/settings.png")
  python3 -c "import sys; sys.exit(0 if float('$d') > 0.05 else 1)" ||
    fail "the menu and the settings screen compare alike (difference $d)"
fi

# --- Print Screen saves the screen as shot: does, and does not reach the program ---
xdotool key --window "$window_id" Print
for _ in $(seq 50); do
  [ -f "$run/glimpt10-0001.png" ] && break
  sleep 0.1
done
sleep 0.2
if [ -f "$run/glimpt10-0001.png" ]; then
  cmp -s "$run/glimpt10-0001.png" "$headless/menu.png" || fail "the Print Screen screenshot differs from the headless shot"
else
  fail "Print Screen saved no glimpt10-0001.png"
fi
# --- Real keys: F12 means nothing at the menu; F11, a, 250, Enter ---
xdotool key --window "$window_id" F12
expect_screen menu-after-f12 "$headless/menu.png" || true

xdotool key --window "$window_id" F11
sleep 0.5
xdotool key --window "$window_id" a
sleep 0.3
xdotool type --window "$window_id" --delay 50 250
xdotool key --window "$window_id" Return
expect_screen settings "$headless/settings.png" || true

# Enter leaves the settings screen and writes the file; the menu is back.
xdotool key --window "$window_id" Return
expect_screen menu-again "$headless/menu.png" || true
settings=$(od -An -c "$run/SAVEDELA.Y" | tr -s ' ')
[ "$(cat "$run/SAVEDELA.Y")" = $'250,20,5\r' ] || fail "SAVEDELA.Y holds '$settings', not 250,20,5 CR LF"

# --- An effect runs in the window, and any key ends it ---
xdotool key --window "$window_id" F9
sleep 1.5
screenshot effect
d=$(difference effect "$headless/menu.png")
python3 -c "import sys; sys.exit(0 if float('$d') > 0.05 else 1)" || fail "F9 did not change the picture (difference $d)"
xdotool key --window "$window_id" Escape
expect_screen menu-after-effect "$headless/menu.png" || true

# --- Alt+Enter toggles full screen and does not reach the program (Enter
# at the menu would end it). Without a window manager the program places
# the window itself: over the whole screen, then back at its size. ---
window_size() { xwininfo -id "$window_id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
xdotool key --window "$window_id" alt+Return
sleep 0.5
size=$(window_size)
[ "$size" = 1280x1024 ] || fail "full screen without a window manager: the window is $size, not the screen's 1280x1024"
xdotool key --window "$window_id" alt+Return
sleep 0.5
size=$(window_size)
[ "$size" = 1280x960 ] || fail "back from full screen: the window is $size, not 1280x960"
kill -0 "$program_pid" 2>/dev/null || fail "Alt+Enter reached the program as Enter"

# --- Closing the window (WM_DELETE_WINDOW, as a window manager sends it) ends the program ---
python3 - "$window_id" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]

display = x.XOpenDisplay(None)
window = int(sys.argv[1])
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
EOF

code=""
for _ in $(seq 100); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    code=0
    wait "$program_pid" || code=$?
    program_pid=""
    break
  fi
  sleep 0.1
done
if [ -z "$code" ]; then
  fail "the program did not end when its window was closed"
elif [ "$code" -ne 0 ]; then
  fail "the program ended with exit code $code after its window was closed: $(head -c 500 "$run/stderr")"
fi

# --- A key script in the window: its shot and its quit ---
scripted=$(new_run_dir scripted)
code=0
(cd "$scripted" && timeout 60 "$binary" --keys "wait:10f shot:menu.png quit" >"$scripted/stdout" 2>"$scripted/stderr") ||
  code=$?
[ "$code" -eq 0 ] || fail "the scripted window run ended with exit code $code: $(head -c 500 "$scripted/stderr")"
cmp -s "$scripted/menu.png" "$headless/menu.png" || fail "the window's shot: differs from the headless one"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all window checks passed"

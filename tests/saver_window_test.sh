#!/usr/bin/env bash
# Saver mode under Xvfb: the program draws into windows it did not create —
# by -window-id, by XSCREENSAVER_WINDOW with --root, and into the root window
# with --root alone — letterboxed at 4:3 whatever their shape, with the
# pointer hidden, the demo mode's turns at real-time pace and by the clock
# (a second X screen a turn ahead), exit code 0 on SIGTERM and when the
# window vanishes, and -fps. The settings come from --settings-dir.
# Usage: saver_window_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
# Under AddressSanitizer the X11 path leaks 1 KiB inside libdbus.
# (and no list of the suppressions used on standard error, which must stay empty)
export LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}:print_suppressions=0"
unset XSCREENSAVER_WINDOW
# Saver mode looks for the user's settings here when its own file is missing.
export XDG_CONFIG_HOME=/nonexistent

for tool in Xvfb xdotool xwd xwininfo xdpyinfo xlogo /usr/bin/convert python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (install xvfb xdotool x11-apps x11-utils imagemagick)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/glimpt-saver-XXXXXX)
xvfb_pid=""
program_pid=""
parent_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$parent_pid" ] && kill "$parent_pid" 2>/dev/null || true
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
XVFB_SECOND_SCREEN=640x480x24 start_xvfb

# The settings live apart from the directory the program starts in.
mkdir -p "$work/settings" "$work/cwd"
printf '1000,20,5\r\n' >"$work/settings/SAVEDELA.Y"

# A parent window of WIDTHxHEIGHT as another program makes it (xlogo); sets
# parent_id to its inner window, the one with nothing on top of it.
make_parent() {
  local geometry=$1 title=$2 shell_id
  xlogo -geometry "$geometry+0+0" -title "$title" >/dev/null 2>&1 &
  parent_pid=$!
  shell_id=$(timeout 20 xdotool search --sync --name "^$title\$" | head -n 1) || true
  [ -n "$shell_id" ] || { echo "FAIL: xlogo made no window" >&2; exit 1; }
  parent_id=$(xwininfo -children -id "$shell_id" | awk '/^ +0x/ {print $1; exit}')
  [ -n "$parent_id" ] || { echo "FAIL: xlogo's window has no inner window" >&2; exit 1; }
}

close_parent() {
  kill "$parent_pid" 2>/dev/null || true
  wait "$parent_pid" 2>/dev/null || true
  parent_pid=""
}

# Starts the program in saver mode with extra arguments; output in $work/NAME.*.
start_program() {
  local name=$1
  shift
  (cd "$work/cwd" && exec "$binary" --settings-dir "$work/settings" "$@" >"$work/$name.stdout" 2>"$work/$name.stderr") &
  program_pid=$!
}

# Sends SIGTERM and checks that the program ends at once with exit code 0.
stop_program() {
  local name=$1 code=""
  kill -TERM "$program_pid"
  for _ in $(seq 100); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      code=0
      wait "$program_pid" || code=$?
      break
    fi
    sleep 0.05
  done
  if [ -z "$code" ]; then
    fail "$name: the program did not end on SIGTERM"
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  elif [ "$code" -ne 0 ]; then
    fail "$name: the program ended with exit code $code on SIGTERM: $(head -c 500 "$work/$name.stderr")"
  fi
  program_pid=""
}

# Takes a screenshot of window ID (or "root") into $work/NAME.png.
screenshot() {
  local id=$1 name=$2
  if [ "$id" = root ]; then
    xwd -silent -root -out "$work/$name.xwd"
  else
    xwd -silent -id "$id" -out "$work/$name.xwd"
  fi && /usr/bin/convert "$work/$name.xwd" "$work/$name.png"
}

# The 4:3 picture in a window of WIDTH x HEIGHT, as large as fits, centred.
picture_rect() {
  local w=$1 h=$2 pw ph
  if [ $((w * 3)) -ge $((h * 4)) ]; then
    ph=$h
    pw=$((h * 4 / 3))
  else
    pw=$w
    ph=$((w * 3 / 4))
  fi
  echo "${pw}x${ph}+$(((w - pw) / 2))+$(((h - ph) / 2))"
}

# Waits (up to 10 s) until 16 Color Prism, which draws from edge to edge, has
# drawn all of the 4:3 picture and nothing in the bars around it.
expect_prism_letterboxed() {
  local id=$1 name=$2 width=$3 height=$4 expected box="" n=0
  expected=$(picture_rect "$width" "$height")
  for _ in $(seq 50); do
    sleep 0.2
    screenshot "$id" "$name" || continue
    # The box around all that differs from the corners, which are in the bars.
    box=$(/usr/bin/convert "$work/$name.png" -format '%@' info:)
    n=$(/usr/bin/convert "$work/$name.png" -format '%k' info:)
    if [ "$box" = "$expected" ] && [ "$n" -ge 8 ]; then
      echo "$name: the picture fills $expected of the ${width}x$height window, black bars around it, $n colours"
      return 0
    fi
  done
  fail "$name: drawn area $box with $n colours; expected the picture at $expected of ${width}x$height, the rest black"
}

# How many pixels of the pointer's image are visible, with the pointer at X Y.
visible_pointer_pixels() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  python3 - <<'EOF'
import ctypes
x = ctypes.cdll.LoadLibrary("libX11.so.6")
xfixes = ctypes.cdll.LoadLibrary("libXfixes.so.3")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
image = xfixes.XFixesGetCursorImage(display).contents
print(sum(1 for i in range(image.width * image.height) if (image.pixels[i] >> 24) & 0xFF))
x.XCloseDisplay(display)
EOF
}

# --- 1. -window-id (xscreensaver's spelling, hexadecimal) into a portrait window ---
make_parent 480x800 glimpt-portrait
start_program portrait -window-id "$parent_id" --effect F9
expect_prism_letterboxed "$parent_id" portrait 480 800
pointer=$(visible_pointer_pixels 240 400)
[ "$pointer" -eq 0 ] || fail "portrait: the pointer shows $pointer pixels over the saver's window"
pointer=$(visible_pointer_pixels 900 900)
[ "$pointer" -gt 0 ] || fail "portrait: the pointer is hidden outside the saver's window too"
stop_program portrait
close_parent

# --- 2. --root inside a screen saver: XSCREENSAVER_WINDOW (decimal) names a wide window ---
make_parent 1000x300 glimpt-wide
XSCREENSAVER_WINDOW=$((parent_id)) start_program wide --root --effect F9
expect_prism_letterboxed "$parent_id" wide 1000 300
stop_program wide
close_parent

# --- 3. --root alone: the root window (1280 x 1024), effects in turn 3 s each ---
# (At noon, by the clock, F1's turn begins.)
start_program root --root --cycle 0.05 --clock 12:00:00 --trace "$work/root-trace.txt"
sleep 4.5
screenshot root root
stop_program root
if [ -f "$work/root.png" ]; then
  picture=$(picture_rect 1280 1024)
  for bar in 1280x32+0+0 1280x32+0+992; do
    peak=$(/usr/bin/convert "$work/root.png" -crop "$bar" +repage -format '%[fx:maxima]' info:)
    [ "$peak" = 0 ] || fail "root: the bar $bar is not black (brightest $peak)"
  done
  n=$(/usr/bin/convert "$work/root.png" -crop "$picture" +repage -format '%k' info:)
  [ "$n" -ge 2 ] || fail "root: the picture at $picture is blank"
else
  fail "root: no screenshot of the root window"
fi
begun=$(grep -o '^Handler F[0-9]* begin' "$work/root-trace.txt" | cut -d' ' -f2 | tr '\n' ' ' || true)
[ "$begun" = "F1 F2 " ] || fail "root: after 4.5 s of 3 s turns the effects begun are '$begun', not 'F1 F2 '"

# --- 4. Windows that cannot be used: clear messages, no X error ---
set +e
(cd "$work/cwd" && "$binary" --settings-dir "$work/settings" --window-id 0x7ffffff --effect F9 >/dev/null 2>"$work/missing.stderr")
code=$?
(cd "$work/cwd" && XSCREENSAVER_WINDOW=window "$binary" --effect F9 >/dev/null 2>"$work/bad.stderr")
bad_code=$?
set -e
[ "$code" -eq 1 ] || fail "a window that does not exist: exit code $code, not 1"
grep -q 'there is no X window 0x7ffffff' "$work/missing.stderr" ||
  fail "a window that does not exist: '$(head -c 300 "$work/missing.stderr")'"
[ "$bad_code" -eq 2 ] || fail "XSCREENSAVER_WINDOW=window: exit code $bad_code, not 2"
grep -q 'XSCREENSAVER_WINDOW' "$work/bad.stderr" || fail "XSCREENSAVER_WINDOW=window: '$(head -c 300 "$work/bad.stderr")'"

[ "$(cat "$work/settings/SAVEDELA.Y")" = $'1000,20,5\r' ] || fail "saver mode changed the settings file"
[ ! -e "$work/cwd/SAVEDELA.Y" ] || fail "a settings file appeared in the current directory"

# --- 5. The window destroyed under the program: a normal end, exit code 0, no X error ---
# (a) as xscreensaver does it: SIGTERM, and the window destroyed right after;
# (b) the window destroyed alone: the program ends by itself.
for how in after-sigterm alone; do
  make_parent 400x300 "glimpt-vanish-$how"
  # (the turns by the clock look up the window's screen too)
  if [ "$how" = alone ]; then
    start_program "vanish-$how" -window-id "$parent_id" --cycle 0.05
  else
    start_program "vanish-$how" -window-id "$parent_id" --effect F9
  fi
  sleep 1.5
  [ "$how" = after-sigterm ] && kill -TERM "$program_pid"
  close_parent
  code=""
  for _ in $(seq 100); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      code=0
      wait "$program_pid" || code=$?
      break
    fi
    sleep 0.05
  done
  if [ -z "$code" ]; then
    fail "vanish-$how: the program did not end when its window vanished"
    kill -KILL "$program_pid" 2>/dev/null || true
  elif [ "$code" -ne 0 ]; then
    fail "vanish-$how: exit code $code: $(head -c 300 "$work/vanish-$how.stderr")"
  fi
  program_pid=""
  [ ! -s "$work/vanish-$how.stderr" ] || fail "vanish-$how: '$(head -c 300 "$work/vanish-$how.stderr")' on standard error"
done

# --- 6. -fps: the rate in the bottom-left corner of the picture, white on black ---
make_parent 640x480 glimpt-fps
start_program fps -window-id "$parent_id" --effect F9 -fps
sleep 2.5
screenshot "$parent_id" fps || true
stop_program fps
close_parent
if [ -f "$work/fps.png" ]; then
  # "FPS: nn.n": 9 cells of 8 x 16 and a margin of 4 around them.
  colours=$(/usr/bin/convert "$work/fps.png" -crop 80x24+0+456 +repage -format '%k' info:)
  white=$(/usr/bin/convert "$work/fps.png" -crop 80x24+0+456 +repage -fill black +opaque white \
    -format '%[fx:mean*w*h]' info:)
  [ "$colours" -eq 2 ] && [ "${white%.*}" -gt 60 ] ||
    fail "fps: the corner has $colours colours and ${white%.*} white pixels, not white text on black"
  n=$(/usr/bin/convert "$work/fps.png" -crop 560x400+80+0 +repage -format '%k' info:)
  [ "$n" -ge 8 ] || fail "fps: the picture beside the rate has only $n colours"
else
  fail "fps: no screenshot"
fi

# --- 7. Turns by the clock: at 00:03:59 with 1-minute turns, F4 has one second
# left; the second X screen runs a turn ahead. Both at once, as a saver starts them.
(cd "$work/cwd" && exec "$binary" --root --cycle 1 --clock 00:03:59 --trace "$work/clock0.txt" \
  >"$work/clock0.stdout" 2>"$work/clock0.stderr") &
clock0_pid=$!
(cd "$work/cwd" && DISPLAY="$DISPLAY.1" exec "$binary" --root --cycle 1 --clock 00:03:59 --trace "$work/clock1.txt" \
  >"$work/clock1.stdout" 2>"$work/clock1.stderr") &
program_pid=$!
sleep 2.5
kill -TERM "$clock0_pid" "$program_pid"
wait "$clock0_pid" || fail "clock, screen 0: exit code $?: $(head -c 300 "$work/clock0.stderr")"
wait "$program_pid" || fail "clock, screen 1: exit code $?: $(head -c 300 "$work/clock1.stderr")"
program_pid=""
for screen in 0 1; do
  expected="F4 F5 "
  [ "$screen" = 1 ] && expected="F5 F6 "
  begun=$(grep -o '^Handler F[0-9]* begin' "$work/clock$screen.txt" | cut -d' ' -f2 | tr '\n' ' ' || true)
  [ "$begun" = "$expected" ] || fail "clock, screen $screen: the effects begun are '$begun', not '$expected'"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all saver-mode checks passed"

#!/usr/bin/env bash
# The window when X does not give it what it asks for, under an Xvfb of its
# own: --scale larger than the screen gives the largest window that fits
# (and says so); a --window-id of an InputOnly window is a clear error; and
# when another program destroys the window, kills the client, or the X
# server ends, the run ends with exit code 1 and a message of ours, its
# recording and trace complete and no temporary file left behind.
# Usage: window_x11_faults_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
# Under AddressSanitizer the X11 path leaks 1 KiB inside libdbus (and no list
# of the suppressions used on stderr, which must stay empty where it is checked).
export LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}:print_suppressions=0"
unset XSCREENSAVER_WINDOW

for tool in Xvfb xdotool xwininfo webpmux python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (install xvfb xdotool x11-utils webp)"; exit 77; }
done

work=$(mktemp -d /tmp/glimpt-x11-faults-XXXXXX)
xvfb_pid=""
tall_pid=""
program_pid=""
helper_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$helper_pid" ] && kill "$helper_pid" 2>/dev/null || true
  [ -n "$tall_pid" ] && kill "$tall_pid" 2>/dev/null || true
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

# A screen just tall enough for --scale 2, and a laptop's 1600 x 900 one,
# which the rest of the test uses.
. "$(dirname "$0")/lib/xvfb.sh"
XVFB_SCREEN=1600x1000x24 start_xvfb
tall_display=$DISPLAY
tall_pid=$xvfb_pid
XVFB_SCREEN=1600x900x24 start_xvfb
export SDL_VIDEODRIVER=x11

# A run directory of its own for NAME, with the settings file.
new_run_dir() {
  mkdir -p "$work/$1"
  printf '1000,20,5\r\n' >"$work/$1/SAVEDELA.Y"
  echo "$work/$1"
}

# Starts the program in run directory DIR with ARGS; output in DIR/stdout, DIR/stderr.
start_program() {
  local dir=$1
  shift
  (cd "$dir" && exec "$binary" "$@" </dev/null >"$dir/stdout" 2>"$dir/stderr") &
  program_pid=$!
}

# Waits (up to 10 s) for the program to end; sets code to its exit code, or "" when it did not end.
wait_for_end() {
  code=""
  for _ in $(seq 100); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      code=0
      wait "$program_pid" || code=$?
      break
    fi
    sleep 0.1
  done
  [ -n "$code" ] || kill -KILL "$program_pid" 2>/dev/null || true
  program_pid=""
}

# The window's id, once it shows.
window_of_program() { timeout 20 xdotool search --sync --name '^Glimpt 10$' | head -n 1; }

# --- 1. --scale larger than the screen: the largest window that fits, said on stderr ---
# (the screen, --scale, the window's size, whether a note is expected)
while read -r screen asked expected note; do
  [ "$screen" = tall ] && screen_display=$tall_display || screen_display=$DISPLAY
  dir=$(new_run_dir "scale-$asked-$screen")
  DISPLAY=$screen_display start_program "$dir" --scale "$asked" --effect F9
  id=$(DISPLAY=$screen_display window_of_program) || true
  size=""
  [ -n "$id" ] &&
    size=$(DISPLAY=$screen_display xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
  kill -TERM "$program_pid"
  wait_for_end
  [ "$size" = "$expected" ] || fail "--scale $asked on the $screen screen: the window is '$size', not $expected"
  [ "$code" = 0 ] || fail "--scale $asked on the $screen screen: exit code '$code': $(head -c 300 "$dir/stderr")"
  if [ "$note" = yes ]; then
    grep -q "^glimpt10: --scale $asked makes a window of .* larger than the desktop's .*; using --scale" "$dir/stderr" ||
      fail "--scale $asked on the $screen screen: nothing said of the smaller window: '$(head -c 300 "$dir/stderr")'"
  else
    [ ! -s "$dir/stderr" ] || fail "--scale $asked on the $screen screen: '$(head -c 300 "$dir/stderr")' on stderr"
  fi
done <<'EOF'
laptop 2 640x480 yes
laptop 8 640x480 yes
tall 3 1280x960 yes
tall 2 1280x960 no
EOF
kill "$tall_pid"
wait "$tall_pid" 2>/dev/null || true
tall_pid=""

# --- 2. --window-id of an InputOnly window: our message, not Xlib's, and exit code 1 ---
python3 - "$work/input-only.id" <<'EOF' &
import ctypes, os, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateWindow.restype = ctypes.c_ulong
x.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
INPUT_ONLY = 2
window = x.XCreateWindow(display, x.XDefaultRootWindow(display), 0, 0, 400, 300, 0, 0, INPUT_ONLY, None, 0, None)
x.XMapWindow(display, window)
x.XSync(display, 0)
with open(sys.argv[1] + ".part", "w") as f:
    f.write(hex(window))
os.rename(sys.argv[1] + ".part", sys.argv[1])
time.sleep(60)
EOF
helper_pid=$!
for _ in $(seq 100); do
  [ -f "$work/input-only.id" ] && break
  sleep 0.1
done
input_only=$(cat "$work/input-only.id" 2>/dev/null || true)
if [ -n "$input_only" ]; then
  dir=$(new_run_dir input-only)
  code=0
  (cd "$dir" && timeout 20 "$binary" --window-id "$input_only" --effect F9 >"$dir/stdout" 2>"$dir/stderr") || code=$?
  [ "$code" -eq 1 ] || fail "an InputOnly window: exit code $code, not 1"
  grep -q "^glimpt10: the X window $input_only is an input-only window" "$dir/stderr" ||
    fail "an InputOnly window: '$(head -c 300 "$dir/stderr")'"
  ! grep -q "X Error" "$dir/stderr" || fail "an InputOnly window: Xlib's own error report on stderr"
else
  fail "could not make an InputOnly window"
fi
kill "$helper_pid" 2>/dev/null || true
wait "$helper_pid" 2>/dev/null || true
helper_pid=""

# A recording run's end: exit code 1, our message, the recording complete
# (a WebP that reads back, a GIF with its trailer), the trace's last line
# whole, and nothing else in the run directory.
expect_finished_run() {
  local name=$1 dir=$2 recording=$3 message=$4 left
  if [ -z "$code" ]; then
    fail "$name: the program did not end"
    return
  fi
  [ "$code" -eq 1 ] || fail "$name: exit code $code, not 1"
  grep -q "^glimpt10: $message" "$dir/stderr" || fail "$name: '$(head -c 300 "$dir/stderr")' on stderr, not '$message'"
  ! grep -q -E "X Error|XIO|broken" "$dir/stderr" || fail "$name: Xlib's own report on stderr"
  case $recording in
    *.webp)
      webpmux -info "$dir/$recording" >"$dir/info" 2>&1 && grep -q "Canvas size: 640 x 480" "$dir/info" ||
        fail "$name: $recording does not read back: $(head -c 300 "$dir/info")"
      ;;
    *.gif)
      [ "$(tail -c 1 "$dir/$recording" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 3b ] ||
        fail "$name: $recording lacks the GIF trailer"
      ;;
  esac
  [ "$(tail -c 1 "$dir/trace.txt" 2>/dev/null | od -An -c | tr -d ' ')" = '\n' ] && grep -q '^SetMode' "$dir/trace.txt" ||
    fail "$name: the trace is not complete"
  left=$(cd "$dir" && ls -A | grep -v -x -E "SAVEDELA\.Y|stdout|stderr|info|trace\.txt|${recording//./\\.}" || true)
  [ -z "$left" ] || fail "$name: left behind: $left"
}

# --- 3. Another program destroys the window of a recording run ---
dir=$(new_run_dir destroyed)
start_program "$dir" --scale 1 --effect F9 --record run.webp --trace trace.txt
id=$(window_of_program) || true
sleep 1
[ -n "$id" ] && xdotool windowclose "$id"
wait_for_end
expect_finished_run destroyed "$dir" run.webp "the window was destroyed by another program"

# --- 4. Another program cuts the client off (xkill's way) ---
dir=$(new_run_dir killed-client)
start_program "$dir" --scale 1 --effect F9 --record run.gif --trace trace.txt
id=$(window_of_program) || true
sleep 1
[ -n "$id" ] && xdotool windowkill "$id"
wait_for_end
expect_finished_run killed-client "$dir" run.gif "the connection to the X display"

# --- 5. The X server ends under a recording run (last: no server after it) ---
dir=$(new_run_dir server-gone)
start_program "$dir" --scale 1 --effect F9 --record run.webp --trace trace.txt
window_of_program >/dev/null || true
sleep 1
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
wait_for_end
expect_finished_run server-gone "$dir" run.webp "the connection to the X display"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all X fault checks passed"

#!/usr/bin/env bash
# The Windows programs' windows under Wine and Xvfb: F10, F11 and Shift+F2
# reach the program, Print Screen saves a PNG and Alt+Enter goes full screen
# and back without reaching it; closing the window ends it as Enter at the menu; glimpt10.scr /s
# covers the screen, lets the first jitter of the mouse pass and ends on a
# key or a real mouse move; /p draws the effects in the little screen of a
# settings dialog played here, follows it and ends when it goes; /c shows the
# settings screen and saves to %APPDATA%, /c:HWND in a window owned by HWND;
# a corrupt settings file makes the saver say why in a message box and end
# with exit code 1.
# Skipped (exit 77) without Wine, mingw-w64, Xvfb or xdotool.
# Usage: windows_window_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
for tool in wine x86_64-w64-mingw32-g++-posix Xvfb xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
win_dir=$(dirname "$binary")/win  # built by tests/windows_build.sh
[ -f "$win_dir/glimpt10.scr" ] || { echo "FAIL: no $win_dir/glimpt10.scr (the windows_build test makes it)" >&2; exit 1; }

work=$(mktemp -d /tmp/glimpt-winwin-XXXXXX)
export WINEPREFIX=$win_dir/wineprefix-window WINEDEBUG=-all
# shellcheck source=tests/lib/xvfb.sh
source "$source_dir/tests/lib/xvfb.sh"
XVFB_SCREEN=1024x768x24
start_xvfb
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The X window of the program, once it shows; empty after 30 s without.
find_window() {
  local id="" i
  for i in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name '^Glimpt 10$' 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && break
    sleep 0.2
  done
  echo "$id"
}

# Waits up to $2 seconds for process $1 and sets code to its exit code (124: still running, then stopped).
wait_exit() {
  local pid=$1 seconds=$2 i
  for i in $(seq 1 $((seconds * 5))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    code=124
  else
    code=0
    wait "$pid" || code=$?
  fi
}

running() { kill -0 "$1" 2>/dev/null; }

# --- F10 and F11 reach the program in its window ---
mkdir -p "$work/keys"
printf '1000,20,5\r\n' >"$work/keys/SAVEDELA.Y"
(cd "$work/keys" && exec wine "$win_dir/glimpt10.exe" --trace trace.txt >out.txt 2>&1) &
pid=$!
id=$(find_window)
if [ -n "$id" ]; then
  sleep 1
  xdotool key Print  # a screenshot, not a key for the program
  xdotool key alt+Return
  # Up to 10 s: under Wine on two busy cores the switch has taken more than one.
  for _ in $(seq 1 50); do
    full=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$full" = 1024x768 ] && break
    sleep 0.2
  done
  [ "$full" = 1024x768 ] || fail "Alt+Enter: the window is $full, not full screen"
  xdotool key alt+Return
  sleep 1
  xdotool key F10
  sleep 2
  xdotool key Escape
  sleep 1
  xdotool key shift+F2
  sleep 2
  xdotool key Escape
  sleep 1
  xdotool key F11
  sleep 2
  xdotool key Return  # leaves the settings screen
  sleep 1
  xdotool key Return  # quits at the menu
else
  fail "keys: no window"
fi
wait_exit "$pid" 20
[ "$code" = 0 ] || fail "keys: exit code $code"
for key in F10 F2 F11; do
  grep -qx "Handler $key begin" "$work/keys/trace.txt" || fail "keys: $key did not reach the program"
done
[ "$(grep -c 'Handler .* begin' "$work/keys/trace.txt")" = 3 ] ||
  fail "keys: Print Screen or Alt+Enter reached the program: $(grep 'Handler' "$work/keys/trace.txt" | tr '\n' ' ')"
if [ -f "$work/keys/glimpt10-0001.png" ]; then
  file "$work/keys/glimpt10-0001.png" | grep -q 'PNG image data, 720 x 400' ||
    fail "Print Screen: $(file "$work/keys/glimpt10-0001.png")"
else
  fail "Print Screen: no glimpt10-0001.png"
fi

# --- Closing the window ends the program as Enter at the menu ---
(cd "$work/keys" && wine "$win_dir/saver_driver.exe" close "$(winepath -w "$win_dir/glimpt10.exe")" --effect F4 \
  >close.txt 2>&1) || fail "close: $(cat "$work/keys/close.txt")"

# The saver's settings under the Wine profile's %APPDATA%.
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
saver_settings=$(winepath -u "$appdata\\Glimpt10\\SAVEDELA.Y" 2>/dev/null)
rm -f "$saver_settings"

# --- /s: full screen, the first jitter passes, a key ends it ---
(cd "$work" && exec wine "$win_dir/glimpt10.scr" /s >saver.txt 2>&1) &
pid=$!
id=$(find_window)
if [ -n "$id" ]; then
  sleep 2
  geometry=$(xwininfo -id "$id" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$geometry" = 1024x768 ] || fail "/s: the window is $geometry, not the whole 1024x768 screen"
  xdotool mousemove 500 400
  sleep 0.5
  xdotool mousemove 502 401
  sleep 1
  running "$pid" || fail "/s: ended on the first mouse jitter"
  xdotool key x
else
  fail "/s: no window"
fi
wait_exit "$pid" 15
[ "$code" = 0 ] || fail "/s: exit code $code after a key"
[ -f "$saver_settings" ] && grep -q '^1000,20,5' "$saver_settings" || fail "/s: the settings file was not seeded with 1000,20,5"

# --- /s ends on a real mouse move ---
(cd "$work" && exec wine "$win_dir/glimpt10.scr" /S >saver2.txt 2>&1) &
pid=$!
if [ -n "$(find_window)" ]; then
  sleep 2
  xdotool mousemove 300 300
  sleep 0.5
  xdotool mousemove 400 380
else
  fail "/s (mouse): no window"
fi
wait_exit "$pid" 15
[ "$code" = 0 ] || fail "/s: exit code $code after a mouse move"

# --- /p: in the dialog's little screen, to the dialog's end ---
(cd "$work" && wine "$win_dir/saver_driver.exe" preview "$(winepath -w "$win_dir/glimpt10.scr")" >preview.txt 2>&1) ||
  fail "/p: $(tr -d '\r' <"$work/preview.txt" | tr '\n' ';')"
tr -d '\r' <"$work/preview.txt"

# --- /c: the settings screen, saved to %APPDATA% ---
(cd "$work" && exec wine "$win_dir/glimpt10.scr" /c >settings.txt 2>&1) &
pid=$!
if [ -n "$(find_window)" ]; then
  sleep 1
  xdotool key a
  sleep 0.5
  xdotool type --delay 100 250
  xdotool key Return
  sleep 0.5
  xdotool key Return
else
  fail "/c: no window"
fi
wait_exit "$pid" 15
[ "$code" = 0 ] || fail "/c: exit code $code"
grep -q '^250,20,5' "$saver_settings" 2>/dev/null || fail "/c: the saved file is '$(cat "$saver_settings" 2>/dev/null)'"

# --- /c:HWND: the settings screen in a window owned by HWND ---
(cd "$work" && wine "$win_dir/saver_driver.exe" settings "$(winepath -w "$win_dir/glimpt10.scr")" >owned.txt 2>&1) ||
  fail "/c:HWND: $(tr -d '\r' <"$work/owned.txt" | tr '\n' ';')"

# --- A corrupt settings file: a message box says why, exit code 1 ---
printf 'garbage\r\n' >"$saver_settings"
(cd "$work" && wine "$win_dir/saver_driver.exe" failure "$(winepath -w "$win_dir/glimpt10.scr")" /s >failure.txt 2>&1) ||
  fail "/s with a corrupt settings file: $(tr -d '\r' <"$work/failure.txt" | tr '\n' ';')"
grep -q '^message box: .*cannot read the settings from .*SAVEDELA.Y' "$work/failure.txt" ||
  fail "/s with a corrupt settings file: the message box does not say which file: $(tr -d '\r' <"$work/failure.txt" | tr '\n' ';')"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "windows window: keys, close, /s, /p, /c, /c:HWND and a corrupt saver settings file behave under Wine"

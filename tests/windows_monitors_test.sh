#!/usr/bin/env bash
# glimpt10.scr /s on two monitors under Wine: the saver's window covers both,
# each shows a 4:3 picture of its own size between black bars, the same
# effect at the same moment on both, and a mouse move on the second monitor
# ends it (its first jitter does not).
#
# Two monitors that Wine sees: Xvfb puts every X screen at the origin (it has
# no option for a screen's place), so Xinerama's heads overlap; the X server
# here is Xephyr inside an Xvfb instead, whose -origin lays its two screens
# side by side. Its RandR is switched off, as Wine takes the monitors from
# RandR when there is one, and Xephyr's RandR knows only the first screen.
# Skipped (exit 77) without Wine, mingw-w64, Xvfb, Xephyr or xdotool.
# Usage: windows_monitors_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
for tool in wine x86_64-w64-mingw32-g++-posix Xvfb Xephyr xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
win_dir=$(dirname "$binary")/win  # built by tests/windows_build.sh
[ -f "$win_dir/glimpt10.scr" ] || { echo "FAIL: no $win_dir/glimpt10.scr (the windows_build test makes it)" >&2; exit 1; }

work=$(mktemp -d /tmp/glimpt-winmon-XXXXXX)
export WINEPREFIX=$win_dir/wineprefix-monitors WINEDEBUG=-all
# shellcheck source=tests/lib/xvfb.sh
source "$source_dir/tests/lib/xvfb.sh"
XVFB_SCREEN=1824x768x24
start_xvfb
xephyr_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xephyr_pid" ] || kill "$xephyr_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xephyr's two screens, 1024x768 and 800x600 beside it, as one Xinerama screen.
mkfifo "$work/xephyr-displayfd"
Xephyr -displayfd 3 +xinerama -extension RANDR -origin 0,0 -screen 1024x768+0+0 -origin 1024,0 \
  -screen 800x600+1024+0 -nolisten tcp 3>"$work/xephyr-displayfd" >"$work/xephyr.log" 2>&1 &
xephyr_pid=$!
n=""
read -r -t 20 n <"$work/xephyr-displayfd" || true
if [ -z "$n" ] || ! kill -0 "$xephyr_pid" 2>/dev/null; then
  echo "FAIL: could not start Xephyr" >&2
  cat "$work/xephyr.log" >&2
  exit 1
fi
export DISPLAY=":$n"

wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
driver() { wine "$win_dir/saver_driver.exe" "$@" 2>/dev/null | tr -d '\r'; }

monitors=$(driver monitors)
if [ "$monitors" != "$(printf '0,0 1024x768\n1024,0 800x600')" ]; then
  echo "FAIL: Wine reports these monitors, not the two of the X server: $(echo "$monitors" | tr '\n' ';')" >&2
  exit 1
fi

(cd "$work" && exec wine "$win_dir/glimpt10.scr" /s >saver.txt 2>&1) &
pid=$!
id=""
for _ in $(seq 1 150); do
  id=$(xdotool search --onlyvisible --name '^Glimpt 10$' 2>/dev/null | head -n 1) || true
  [ -n "$id" ] && break
  sleep 0.2
done
if [ -n "$id" ]; then
  driver pictures >"$work/pictures.txt" || fail "/s on two monitors: $(tr '\n' ';' <"$work/pictures.txt")"
  cat "$work/pictures.txt"
  # On the second monitor: a jitter of two pixels passes, a real move ends it.
  xdotool mousemove 1400 300
  sleep 0.5
  xdotool mousemove 1402 301
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "/s ended on the first jitter of the mouse"
  xdotool mousemove 1250 450
else
  fail "/s: no window"
fi
code=124
for _ in $(seq 1 75); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid" 2>/dev/null || true
  fail "/s: still running after the mouse moved"
else
  code=0
  wait "$pid" || code=$?
  [ "$code" = 0 ] || fail "/s: exit code $code after the mouse moved"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "windows monitors: /s covers both monitors Wine reports, the same picture on each, and ends on a mouse move"

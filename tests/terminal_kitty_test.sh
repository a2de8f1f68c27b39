#!/usr/bin/env bash
# The program in a real kitty under Xvfb (OpenGL drawn by Mesa's software
# rasteriser): kitty's graphics protocol chosen from kitty's TERM, an
# effect shown as a kitty picture at 4:3, centred, with pixel-fine detail,
# a key back to the menu, and Enter ending the program with exit code 0
# and the tty's modes as they were (see lib/terminal_window.sh). kitty is
# given a white background, so that the picture's black shows where it is.
# Usage: terminal_kitty_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
for tool in Xvfb kitty xdotool xwd xwininfo /usr/bin/convert python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (install xvfb kitty xdotool x11-apps x11-utils imagemagick)"; exit 77; }
done

work=$(mktemp -d /tmp/glimpt-kitty-XXXXXX)
xvfb_pid=""
kitty_pid=""
cleanup() {
  [ -n "$kitty_pid" ] && kill "$kitty_pid" 2>/dev/null || true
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

. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb

run="$work/run"
mkdir -p "$run"
printf '1000,20,5\r\n' >"$run/SAVEDELA.Y"
# No user configuration; kitty warns of xterm's Alt mode, which it lacks: harmless.
LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o linux_display_server=x11 -o background=#ffffff -o foreground=#000000 \
  -o initial_window_width=820 -o initial_window_height=560 -o remember_window_size=no \
  sh -c "cd '$run' && stty -g >modes-before; '$binary' --terminal 2>stderr.txt; echo \$? >exit; stty -g >modes-after; sleep 600" \
  >"$work/terminal.log" 2>&1 &
kitty_pid=$!
terminal_class=kitty
picture_kind=kitty
. "$(dirname "$0")/lib/terminal_window.sh"

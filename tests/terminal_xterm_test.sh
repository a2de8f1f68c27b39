#!/usr/bin/env bash
# The program in a real xterm under Xvfb, started as a VT340 (-ti vt340,
# which draws sixel pictures): the picture is chosen by asking the
# terminal, not by name. An effect is shown as a sixel picture at 4:3,
# centred (pixel-sized stars and windows, which symbols could not draw),
# a key takes it back to the menu, and Enter ends the program with exit
# code 0 and the tty's modes as they were (see lib/terminal_window.sh).
# Usage: terminal_xterm_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
for tool in Xvfb xterm xdotool xwd xwininfo /usr/bin/convert python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (install xvfb xterm xdotool x11-apps x11-utils imagemagick)"; exit 77; }
done

work=$(mktemp -d /tmp/glimpt-xterm-XXXXXX)
xvfb_pid=""
xterm_pid=""
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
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
# xterm warns of a semicondensed font it lacks: harmless.
xterm -ti vt340 -geometry 100x36+0+0 -e sh -c \
  "cd '$run' && stty -g >modes-before; '$binary' --terminal 2>stderr.txt; echo \$? >exit; stty -g >modes-after; sleep 600" \
  2>"$work/terminal.log" &
xterm_pid=$!
terminal_class=xterm
picture_kind=sixel
. "$(dirname "$0")/lib/terminal_window.sh"

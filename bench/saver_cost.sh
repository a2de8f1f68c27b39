#!/usr/bin/env bash
# What saver mode costs: each effect drawn on the root window of an Xvfb
# screen, the CPU time of the program and of the X server over a few
# seconds, as a share of one core; stock xscreensaver programs beside it
# when they are installed. A measurement to report, not a test.
# Usage: bench/saver_cost.sh GLIMPT10_BINARY [WIDTHxHEIGHT] [SECONDS] [EFFECTS...]
set -euo pipefail
binary=$(realpath "$1")
size=${2:-1600x900}
seconds=${3:-8}
shift $(($# < 3 ? $# : 3))
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10)

work=$(mktemp -d /tmp/glimpt-saver-cost-XXXXXX)
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/../tests/lib/xvfb.sh"
XVFB_SCREEN="${size}x24" start_xvfb

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# Runs COMMAND... on the root window; prints the program's and the server's share of a core.
measure() {
  local name=$1 pid p0 x0 p1 x1
  shift
  (cd "$work" && exec env XDG_CONFIG_HOME="$work" "$@" >/dev/null 2>&1) &
  pid=$!
  sleep 1
  p0=$(ticks "$pid")
  x0=$(ticks "$xvfb_pid")
  sleep "$seconds"
  p1=$(ticks "$pid")
  x1=$(ticks "$xvfb_pid")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v n="$name" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v s="$seconds" -v hz="$hz" \
    'BEGIN { printf "%-10s program %5.1f %%   X server %5.1f %%\n", n, 100 * p / hz / s, 100 * x / hz / s }'
}

echo "root window $size, ${seconds} s each"
for e in "${effects[@]}"; do measure "$e" "$binary" --root --effect "$e"; done
measure cycle "$binary" --root
for stock in swirl deco; do
  [ -x "/usr/libexec/xscreensaver/$stock" ] && measure "$stock" "/usr/libexec/xscreensaver/$stock" -root
done

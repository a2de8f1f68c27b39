#!/usr/bin/env bash
# What the window costs under Xvfb at the calibrated speed: CPU (% of one
# core, of the program and of the X server) at the menu and while each
# effect runs, and the program's peak resident memory. Goals: under 3 % at
# the menu, under 20 % while an effect runs, peak RSS under 64 MiB.
# Usage: bench/window_cost.sh [GLIMPT10_BINARY] [SECONDS_PER_MEASUREMENT] [EFFECTS...]
#        (defaults: build/glimpt10, 5, F1 ... F10)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
seconds=${2:-5}
shift $(($# > 2 ? 2 : $#))
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10)

work=$(mktemp -d /tmp/glimpt-cost-XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"

# The X server picks a free display itself and says which (-displayfd).
# shellcheck source=../tests/lib/xvfb.sh
. "$here/../tests/lib/xvfb.sh"
start_xvfb
export SDL_VIDEODRIVER=x11

ticks_per_second=$(getconf CLK_TCK)
# CPU ticks (user + system) a process has used so far.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure LABEL ARGS...: starts the program with ARGS, lets it settle,
# measures for $seconds, ends it by signal and prints a row. A signal, not a
# key: a key sent to the window can stay pressed in Xvfb, auto-repeat and end
# the next run by itself.
measure() {
  local label=$1
  shift
  (cd "$work" && exec /usr/bin/time -f '%M' -o "$work/peak_kib" "$binary" "$@" >/dev/null 2>&1) &
  local time_pid=$!
  timeout 20 xdotool search --sync --name '^Glimpt 10$' >/dev/null
  local pid
  pid=$(pgrep -P "$time_pid" | head -n 1)
  sleep 2
  local a ax b bx t0 t1
  a=$(cpu_ticks "$pid"); ax=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  b=$(cpu_ticks "$pid"); bx=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$time_pid" || true
  awk -v l="$label" -v a="$a" -v b="$b" -v ax="$ax" -v bx="$bx" -v t0="$t0" -v t1="$t1" -v hz="$ticks_per_second" \
    -v peak="$(cat "$work/peak_kib")" \
    'BEGIN {s = t1 - t0; printf "%-8s %9.1f %9.1f %12.1f\n", l, (b - a) / hz / s * 100, (bx - ax) / hz / s * 100, peak / 1024}'
}

printf '%-8s %9s %9s %12s\n' screen "cpu %" "Xvfb %" "peak MiB"
measure menu
for effect in "${effects[@]}"; do
  measure "$effect" --effect "$effect"
done

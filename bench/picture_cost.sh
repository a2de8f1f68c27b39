#!/usr/bin/env bash
# What showing the picture costs full screen under Xvfb: CPU (% of one core)
# of the program and of the X server, at the menu and while each effect runs,
# at each screen size. Goals: the two together under 3 % at the menu and
# under 10 % for the effects.
# Without a window manager the program covers the screen itself (builds
# before it did not); the window is moved and sized to cover it in any case,
# so that any two builds compare alike.
# Usage: bench/picture_cost.sh [GLIMPT10_BINARY] [SECONDS] [RENDERER]
#   env SCREENS (default "1600x900 3840x2160"), CASES (default "menu F1 ... F10")
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
seconds=${2:-20}
renderer=${3:-software}
read -r -a screens <<<"${SCREENS:-1600x900 3840x2160}"
read -r -a cases <<<"${CASES:-menu F1 F2 F3 F4 F5 F6 F7 F8 F9 F10}"

work=$(mktemp -d /tmp/glimpt-picture-cost-XXXXXX)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"
. "$here/../tests/lib/xvfb.sh"
export SDL_VIDEODRIVER=x11

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure SCREEN LABEL ARGS...: one run, ended by SIGTERM as a screen saver ends it.
measure() {
  local screen=$1 label=$2 width=${1%x*} height=${1#*x}
  shift 2
  (cd "$work" && exec "$binary" --fullscreen --renderer "$renderer" "$@" >/dev/null 2>"$work/stderr") &
  program_pid=$!
  local window_id
  window_id=$(timeout 20 xdotool search --sync --name '^Glimpt 10$' | head -n 1)
  xdotool windowmove "$window_id" 0 0 windowsize "$window_id" "$width" "$height"
  sleep 3
  local a ax b bx t0 t1
  a=$(cpu_ticks "$program_pid"); ax=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  b=$(cpu_ticks "$program_pid"); bx=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
  kill -TERM "$program_pid"
  wait "$program_pid" || echo "$label: the program ended with $?: $(head -c 300 "$work/stderr")" >&2
  program_pid=""
  awk -v s="$screen" -v l="$label" -v a="$a" -v b="$b" -v ax="$ax" -v bx="$bx" -v t0="$t0" -v t1="$t1" \
    -v hz="$ticks_per_second" 'BEGIN {
      d = t1 - t0; p = (b - a) / hz / d * 100; x = (bx - ax) / hz / d * 100
      printf "%-10s %-6s %8.1f %8.1f %8.1f\n", s, l, p, x, p + x }'
}

printf '%-10s %-6s %8s %8s %8s   (%s, %s s each)\n' screen case "cpu %" "Xvfb %" "sum %" "$renderer" "$seconds"
for screen in "${screens[@]}"; do
  XVFB_SCREEN="${screen}x24" start_xvfb
  for c in "${cases[@]}"; do
    if [ "$c" = menu ]; then measure "$screen" menu; else measure "$screen" "$c" --effect "$c"; fi
  done
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done

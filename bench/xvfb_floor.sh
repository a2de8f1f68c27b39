#!/usr/bin/env bash
# The floor under the window's cost for an effect that changes a band of the
# picture on every frame (3-D Pillars changes some 41 % of it): CPU (% of one
# core) of a minimal X client and of Xvfb while the client fills that band
# (fill) or sends it from shared memory (put), full screen at each size.
# Needs the X11 and XShm headers (libx11-dev, libxext-dev) to build the client.
# Usage: bench/xvfb_floor.sh [SECONDS] [BAND_PERCENT]   env SCREENS (default "1600x900 3840x2160")
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-20}
percent=${2:-41}
read -r -a screens <<<"${SCREENS:-1600x900 3840x2160}"
work=$(mktemp -d /tmp/glimpt-xvfb-floor-XXXXXX)
xvfb_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
c++ -O2 -std=c++20 "$here/xvfb_floor.cpp" -o "$work/xvfb_floor" -lX11 -lXext
. "$here/../tests/lib/xvfb.sh"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

printf '%-10s %-6s %8s %8s %8s   (band %s %%, %s s each)\n' screen mode "client %" "Xvfb %" "sum %" "$percent" "$seconds"
for screen in "${screens[@]}"; do
  XVFB_SCREEN="${screen}x24" start_xvfb
  for mode in fill put; do
    "$work/xvfb_floor" "$mode" "${screen%x*}" "${screen#*x}" "$percent" &
    client_pid=$!
    sleep 3
    a=$(cpu_ticks "$client_pid"); ax=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
    sleep "$seconds"
    b=$(cpu_ticks "$client_pid"); bx=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
    kill "$client_pid"
    wait "$client_pid" 2>/dev/null || true
    client_pid=""
    awk -v s="$screen" -v m="$mode" -v a="$a" -v b="$b" -v ax="$ax" -v bx="$bx" -v t0="$t0" -v t1="$t1" \
      -v hz="$ticks_per_second" 'BEGIN {
        d = t1 - t0; p = (b - a) / hz / d * 100; x = (bx - ax) / hz / d * 100
        printf "%-10s %-6s %8.1f %8.1f %8.1f\n", s, m, p, x, p + x }'
  done
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done

#!/usr/bin/env bash
# How fast the headless runner goes: each effect F1..F10 for one virtual
# minute, its wall time and the factor against real time (goal: 200 x or
# more, a virtual minute in under 0.3 s).
# Usage: bench/headless_speed.sh [GLIMPT10_BINARY]   (default: build/glimpt10)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
work=$(mktemp -d /tmp/glimpt-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"
export SDL_VIDEODRIVER=dummy

virtual_seconds=60
printf '%-6s %10s %10s\n' effect "wall (s)" "factor"
total=0
for n in 1 2 3 4 5 6 7 8 9 10; do
  start=$(date +%s.%N)
  (cd "$work" && "$binary" --headless --effect "F$n" --keys "wait:${virtual_seconds}s quit")
  end=$(date +%s.%N)
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')
  total=$(awk -v t="$total" -v w="$wall" 'BEGIN {print t + w}')
  awk -v n="F$n" -v w="$wall" -v v="$virtual_seconds" 'BEGIN {printf "%-6s %10.3f %9.0fx\n", n, w, v / w}'
done
awk -v t="$total" -v v="$virtual_seconds" 'BEGIN {printf "%-6s %10.3f %9.0fx\n", "all", t, 10 * v / t}'

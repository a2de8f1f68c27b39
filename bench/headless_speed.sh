#!/usr/bin/env bash
# How fast the headless runner goes: each effect F1..F10 for one virtual
# minute at the shipped settings, the whole process's wall time (the median
# of RUNS runs) and the factor against real time (goal: 200 x or more, a
# virtual minute in under 0.3 s). Virtual time does not depend on the
# machine, so two builds run the very same work and their times compare.
# Usage: bench/headless_speed.sh [GLIMPT10_BINARY [RUNS [VIRTUAL_SECONDS]]]
#        (default: build/glimpt10, 1 run, 60 s; the cheapest effects need
#        some 600 s for their work to outweigh starting the process)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
runs=${2:-1}
work=$(mktemp -d /tmp/glimpt-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"
export SDL_VIDEODRIVER=dummy

virtual_seconds=${3:-60}
median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf '%-6s %10s %10s\n' effect "wall (s)" "factor"
total=0
for n in 1 2 3 4 5 6 7 8 9 10; do
  wall=$(for ((r = 0; r < runs; ++r)); do
    start=$(date +%s.%N)
    (cd "$work" && "$binary" --headless --speed max --effect "F$n" --keys "wait:${virtual_seconds}s quit")
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
  done | median)
  total=$(awk -v t="$total" -v w="$wall" 'BEGIN {print t + w}')
  awk -v n="F$n" -v w="$wall" -v v="$virtual_seconds" 'BEGIN {printf "%-6s %10.3f %9.0fx\n", n, w, v / w}'
done
awk -v t="$total" -v v="$virtual_seconds" 'BEGIN {printf "%-6s %10.3f %9.0fx\n", "all", t, 10 * v / t}'

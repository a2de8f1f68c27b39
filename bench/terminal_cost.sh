#!/usr/bin/env bash
# What the program costs in a terminal (--terminal) at the calibrated
# speed: CPU (% of one core, the program's own) and bytes written to the
# terminal per second, at the menu and while each effect runs, with
# Unicode symbols and with sixel pictures, in a real tmux of 120 x 40
# cells (which reads as fast as it is written to: the most a program can
# send). tmux passes no sixel on; the program's side is the same. Goals: a
# still menu 0 bytes/s, every effect under 5 % of a core.
# Usage: bench/terminal_cost.sh [GLIMPT10_BINARY] [SECONDS_PER_MEASUREMENT] [EFFECTS...]
#        (defaults: build/glimpt10, 5, F1 ... F10)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
seconds=${2:-5}
shift $(($# > 2 ? 2 : $#))
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10)
command -v tmux >/dev/null || { echo "tmux is missing (apt-get install tmux)" >&2; exit 1; }

work=$(mktemp -d /tmp/glimpt-terminal-cost-XXXXXX)
socket="glimpt-cost-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
bytes_written() { awk '/^wchar:/ {print $2}' "/proc/$1/io"; }

# measure GRAPHICS LABEL ARGS...: starts the program in a fresh tmux,
# lets it settle, measures for $seconds and ends it by signal.
measure() {
  local graphics=$1 label=$2
  shift 2
  tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 40 -e TERM=tmux-256color -e COLORTERM=truecolor \
    "cd '$work' && exec '$binary' --terminal --terminal-graphics $graphics $*"
  local pid="" i
  for i in $(seq 50); do
    pid=$(tmux -L "$socket" display-message -p '#{pane_pid}' 2>/dev/null || true)
    [ -n "$pid" ] && [ -r "/proc/$pid/io" ] && break
    sleep 0.1
  done
  sleep 2
  local a b wa wb t0 t1
  a=$(cpu_ticks "$pid"); wa=$(bytes_written "$pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  b=$(cpu_ticks "$pid"); wb=$(bytes_written "$pid"); t1=$(date +%s.%N)
  tmux -L "$socket" kill-server 2>/dev/null || true
  awk -v g="$graphics" -v l="$label" -v a="$a" -v b="$b" -v wa="$wa" -v wb="$wb" -v t0="$t0" -v t1="$t1" \
    -v hz="$ticks_per_second" \
    'BEGIN {s = t1 - t0; printf "%-8s %-6s %8.1f %14.0f\n", g, l, (b - a) / hz / s * 100, (wb - wa) / s}'
}

printf '%-8s %-6s %8s %14s\n' graphics screen "cpu %" "bytes/s"
for graphics in symbols sixel; do
  measure "$graphics" menu
  for effect in "${effects[@]}"; do
    measure "$graphics" "$effect" --effect "$effect"
  done
done

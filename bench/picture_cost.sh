#!/usr/bin/env bash
# What showing the picture costs full screen under Xvfb: CPU (% of one core)
# of the program and of the X server, at the menu and while each effect runs,
# at each screen size, beside the floor for what the effect changes: a
# minimal X client (bench/xvfb_floor.cpp, block mode) sending, from shared
# memory and at the effect's rate of changed frames, one block of as many
# pixels and rows as the window's pixels that change a frame and the rows
# that hold them (bench/frame_changes_bench counts them, the picture scaled
# to the screen as the window scales it). Program and
# floor are measured in turn, RUNS times, and shown as the median with the
# spread (lowest-highest); "ratio" is the program's median over the floor's.
# Goals: the two together under 3 % at the menu and under 10 % for the
# effects; every effect within 1.5 times its floor.
# Without a window manager the program covers the screen itself (builds
# before it did not); the window is moved and sized to cover it in any case,
# so that any two builds compare alike.
# Pinned: the program and the floor client to $CPUS, the X server to $XVFB_CPU.
# Usage: bench/picture_cost.sh [GLIMPT10_BINARY] [SECONDS] [RENDERER]
#   env SCREENS (default "1600x900 3840x2160"), CASES (default "menu F1 ... F10"),
#   RUNS (default 3), CPUS (default 11-13), XVFB_CPU (default 14),
#   FRAME_CHANGES_BENCH (default frame_changes_bench beside the program)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
seconds=${2:-20}
renderer=${3:-software}
read -r -a screens <<<"${SCREENS:-1600x900 3840x2160}"
read -r -a cases <<<"${CASES:-menu F1 F2 F3 F4 F5 F6 F7 F8 F9 F10}"
runs=${RUNS:-3}
cpus=${CPUS:-11-13}
xvfb_cpu=${XVFB_CPU:-14}
changes_bench=${FRAME_CHANGES_BENCH:-$(dirname "$binary")/frame_changes_bench}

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
c++ -O2 -std=c++20 "$here/xvfb_floor.cpp" -o "$work/xvfb_floor" -lX11 -lXext

# The 4:3 picture letterboxed into a screen: "WIDTHxHEIGHT".
picture_of() {
  local width=${1%x*} height=${1#*x}
  if [ $((width * 3)) -ge $((height * 4)) ]; then echo "$((height * 4 / 3))x$height"; else echo "${width}x$((width * 3 / 4))"; fi
}

# What each effect changes at each picture size: lines "KEY WIDTH HEIGHT FRAMES_PER_S PIXELS ROWS".
sizes=""
for screen in "${screens[@]}"; do sizes="$sizes $(picture_of "$screen")"; done
GLIMPT_SHOWN_SIZES="$sizes" taskset -c "$cpus" "$changes_bench" --benchmark_filter='BM_FrameChanges/[0-9]+/[1-9]' \
  --benchmark_min_time=0.01 --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    key, width, height = b["name"].split("/")[1:4]
    print(key, width, height, b["frames_per_s"], round(b["shown_changed_px"]), max(1, round(b["shown_changed_rows"])))' >"$work/changes"

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# sample PID: the CPU % of PID and of the X server together over $seconds, after 3 s to settle.
sample() {
  sleep 3
  local a ax b bx t0 t1
  a=$(cpu_ticks "$1"); ax=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  b=$(cpu_ticks "$1"); bx=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
  awk -v a="$a" -v b="$b" -v ax="$ax" -v bx="$bx" -v t0="$t0" -v t1="$t1" -v hz="$ticks_per_second" \
    'BEGIN { printf "%.2f\n", (b - a + bx - ax) / hz / (t1 - t0) * 100 }'
}

# measure SCREEN ARGS...: one run of the program, ended by SIGTERM as a screen saver ends it.
measure() {
  local screen=$1 width=${1%x*} height=${1#*x}
  shift
  (cd "$work" && exec taskset -c "$cpus" "$binary" --fullscreen --renderer "$renderer" "$@" >/dev/null 2>"$work/stderr") &
  program_pid=$!
  local window_id
  window_id=$(timeout 20 xdotool search --sync --name '^Glimpt 10$' | head -n 1)
  xdotool windowmove "$window_id" 0 0 windowsize "$window_id" "$width" "$height"
  sample "$program_pid"
  kill -TERM "$program_pid"
  wait "$program_pid" || echo "$screen $*: the program ended with $?: $(head -c 300 "$work/stderr")" >&2
  program_pid=""
}

# measure_floor SCREEN PIXELS ROWS FPS: one run of the floor client.
measure_floor() {
  taskset -c "$cpus" "$work/xvfb_floor" block "${1%x*}" "${1#*x}" "$2" "$3" "$4" &
  program_pid=$!
  sample "$program_pid"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

# summary VALUES...: "median (lowest-highest)".
summary() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f (%.1f-%.1f)", m, v[1], v[NR] }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf 'program and floor on cores %s, Xvfb on %s; %s runs of %s s each, %s; load %s\n' "$cpus" "$xvfb_cpu" "$runs" \
  "$seconds" "$renderer" "$(cut -d' ' -f1 /proc/loadavg)"
printf '%-10s %-6s %17s %17s %6s %10s %6s %8s\n' screen case "program+Xvfb %" "floor+Xvfb %" ratio "changed px" rows "frames/s"
for screen in "${screens[@]}"; do
  XVFB_SCREEN="${screen}x24" start_xvfb
  taskset -pc "$xvfb_cpu" "$xvfb_pid" >/dev/null
  picture=$(picture_of "$screen")
  for c in "${cases[@]}"; do
    args=()
    [ "$c" = menu ] || args=(--effect "$c")
    fps=0 pixels=0 rows=0
    [ "$c" = menu ] || read -r fps pixels rows < <(awk -v k="${c#F}" -v w="${picture%x*}" -v h="${picture#*x}" \
      '$1 == k && $2 == w && $3 == h { print $4, $5, $6 }' "$work/changes")
    program=() floor=()
    for ((run = 0; run < runs; ++run)); do
      program+=("$(measure "$screen" "${args[@]}")")
      # The menu changes nothing: its floor is none.
      [ "$c" = menu ] || floor+=("$(measure_floor "$screen" "$pixels" "$rows" "$fps")")
    done
    if [ "$c" = menu ]; then
      printf '%-10s %-6s %17s %17s %6s %10s %6s %8s\n' "$screen" "$c" "$(summary "${program[@]}")" - - 0 0 0
    else
      ratio=$(awk -v p="$(median "${program[@]}")" -v f="$(median "${floor[@]}")" 'BEGIN { printf "%.2f", p / (f > 0.05 ? f : 0.05) }')
      printf '%-10s %-6s %17s %17s %6s %10s %6s %8s\n' "$screen" "$c" "$(summary "${program[@]}")" "$(summary "${floor[@]}")" \
        "$ratio" "$pixels" "$rows" "$fps"
    fi
  done
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
printf 'load at the end %s\n' "$(cut -d' ' -f1 /proc/loadavg)"

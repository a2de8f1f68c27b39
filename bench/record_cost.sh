#!/usr/bin/env bash
# What recordings cost. Headless: virtual seconds recorded per wall second,
# CPU seconds used, and file size per virtual second, for each effect at
# 640 x 480 (WebP, and GIF). In the window under Xvfb: the CPU (% of one
# core) of the program and of the X server while it shows each effect,
# without and with --record.
# Usage: bench/record_cost.sh [GLIMPT10_BINARY] [VIRTUAL_SECONDS] [EFFECTS...]
#        (defaults: build/glimpt10, 20, F1 ... F10)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
seconds=${2:-20}
shift $(($# > 2 ? 2 : $#))
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10)

work=$(mktemp -d /tmp/glimpt-record-cost-XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"

echo "Headless, $seconds virtual seconds of each effect ($(nproc) cores):"
printf '%-4s %-5s %10s %10s %10s %12s\n' effect kind wall_s cpu_s virt/wall bytes/virt_s
for e in "${effects[@]}"; do
  for kind in webp gif; do
    file="$work/$e.$kind"
    /usr/bin/time -f '%e %U %S' -o "$work/time" env SDL_VIDEODRIVER=dummy "$binary" --headless --clock 21:30:00 \
      --settings-dir "$work" --effect "$e" --keys "record:$file wait:${seconds}s record:stop quit" >/dev/null
    read -r wall user sys <"$work/time"
    size=$(stat -c %s "$file")
    awk -v e="$e" -v k="$kind" -v w="$wall" -v u="$user" -v s="$sys" -v v="$seconds" -v b="$size" \
      'BEGIN { printf "%-4s %-5s %10.2f %10.2f %10.1f %12d\n", e, k, w, u + s, v / (w > 0 ? w : 0.01), b / v }'
  done
done

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "No Xvfb or xdotool: the window's cost is not measured."
  exit 0
fi
# shellcheck source=../tests/lib/xvfb.sh
source "$here/../tests/lib/xvfb.sh"
start_xvfb
export SDL_VIDEODRIVER=x11
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# window_cpu ARGS...: "program X-server" % of a core over 5 s, after 2 s to
# settle; ends the program with SIGTERM.
window_cpu() {
  (cd "$work" && exec "$binary" --settings-dir "$work" "$@" >/dev/null 2>&1) &
  local pid=$!
  timeout 20 xdotool search --sync --name '^Glimpt 10$' >/dev/null
  sleep 2
  local a b xa xb t0 t1
  a=$(cpu_ticks "$pid"); xa=$(cpu_ticks "$xvfb_pid"); t0=$(date +%s.%N)
  sleep 5
  b=$(cpu_ticks "$pid"); xb=$(cpu_ticks "$xvfb_pid"); t1=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" || true
  awk -v a="$a" -v b="$b" -v xa="$xa" -v xb="$xb" -v t0="$t0" -v t1="$t1" -v hz="$ticks_per_second" \
    'BEGIN { printf "%6.1f %6.1f", 100 * (b - a) / hz / (t1 - t0), 100 * (xb - xa) / hz / (t1 - t0) }'
}

echo
echo "Window under Xvfb (640 x 480 window), % of one core: program and X server,"
echo "showing the effect alone and while recording it"
printf '%-4s %8s %8s %8s %8s %12s\n' effect shown X rec X recorded_kB
for e in "${effects[@]}"; do
  plain=$(window_cpu --scale 1 --effect "$e")
  rm -f "$work/w.webp"
  recording=$(window_cpu --scale 1 --effect "$e" --record "$work/w.webp")
  size=$(stat -c %s "$work/w.webp" 2>/dev/null || echo 0)
  read -r p px <<<"$plain"
  read -r r rx <<<"$recording"
  printf '%-4s %8s %8s %8s %8s %12d\n' "$e" "$p" "$px" "$r" "$rx" $((size / 1024))
done

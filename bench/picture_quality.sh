#!/usr/bin/env bash
# How faithfully the window shows the menu: the window's picture at 640 x 480,
# 1280 x 960 and 1000 x 750 against the exact area-averaged resize of the
# 720 x 400 text screen, as mean and 99th-percentile luma difference (0 to
# 255), for each renderer, beside what nearest-neighbour scaling would give.
# Usage: bench/picture_quality.sh [GLIMPT10_BINARY] [RENDERERS...]  (default: software gpu)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
shift $(($# > 0 ? 1 : 0))
renderers=("$@")
[ ${#renderers[@]} -gt 0 ] || renderers=(software gpu)
compare="$here/../tests/lib/picture_compare.py"

work=$(mktemp -d /tmp/glimpt-quality-XXXXXX)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"

(cd "$work" && SDL_VIDEODRIVER=dummy "$binary" --headless --keys 'wait:10f shot:menu.png quit')
/usr/bin/convert "$work/menu.png" -depth 8 "rgb:$work/menu.rgb"

XVFB_SCREEN=1280x1024x24
. "$here/../tests/lib/xvfb.sh"
start_xvfb
export SDL_VIDEODRIVER=x11

# window_picture RENDERER W H OUT: the menu in a window of W x H, as raw RGB.
window_picture() {
  local renderer=$1 width=$2 height=$3 out=$4 scale=1
  [ "$width" -ge 1280 ] && scale=2
  (cd "$work" && exec "$binary" --renderer "$renderer" --scale "$scale" >/dev/null 2>"$work/stderr") &
  program_pid=$!
  local window_id
  window_id=$(timeout 20 xdotool search --sync --name '^Glimpt 10$' | head -n 1) || true
  if [ -z "$window_id" ]; then
    program_pid=""
    return 1
  fi
  xdotool windowmove "$window_id" 0 0 windowsize "$window_id" "$width" "$height"
  sleep 2
  xwd -silent -id "$window_id" -out "$work/w.xwd"
  /usr/bin/convert "$work/w.xwd" -crop "${width}x${height}+0+0" +repage -depth 8 "rgb:$out"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

printf '%-9s %-18s %6s %6s %6s\n' window picture mean p99 max
for size in 640x480 1280x960 1000x750; do
  width=${size%x*} height=${size#*x}
  printf '%-9s %-18s %s\n' "$size" "nearest neighbour" "$(python3 "$compare" nearest "$width" "$height" "$work/menu.rgb" 720 400 | awk '{printf "%6s %6s %6s", $1, $2, $3}')"
  for renderer in "${renderers[@]}"; do
    if window_picture "$renderer" "$width" "$height" "$work/$renderer-$size.rgb"; then
      printf '%-9s %-18s %s\n' "$size" "window, $renderer" "$(python3 "$compare" window "$work/$renderer-$size.rgb" "$width" "$height" "$work/menu.rgb" 720 400 | awk '{printf "%6s %6s %6s", $1, $2, $3}')"
    else
      printf '%-9s %-18s %s\n' "$size" "window, $renderer" "no window: $(head -c 200 "$work/stderr")"
    fi
  done
  if [ -f "$work/software-$size.rgb" ] && [ -f "$work/gpu-$size.rgb" ]; then
    printf '%-9s %-18s %s\n' "$size" "gpu vs software" "$(python3 "$compare" pair "$work/gpu-$size.rgb" "$work/software-$size.rgb" "$width" "$height" | awk '{printf "%6s %6s %6s", $1, $2, $3}')"
  fi
done

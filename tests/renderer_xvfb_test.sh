#!/usr/bin/env bash
# The window's picture under Xvfb with each renderer: the CPU path shows the
# exact area-weighted scaling of the screen; OpenGL through Mesa's llvmpipe
# (--renderer gpu) shows the very same picture, byte for byte; auto takes the
# CPU path there without loading OpenGL at all.
# Usage: renderer_xvfb_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
export LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
compare="$source_dir/tests/lib/picture_compare.py"

for tool in Xvfb xdotool xwd /usr/bin/convert python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (install xvfb xdotool x11-apps imagemagick python3)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/glimpt-renderer-XXXXXX)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
gpu_works=no
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"

(cd "$work" && SDL_VIDEODRIVER=dummy "$binary" --headless --keys 'wait:10f shot:menu.png quit')
/usr/bin/convert "$work/menu.png" -depth 8 "rgb:$work/menu.rgb"

. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb
export SDL_VIDEODRIVER=x11

# shows RENDERER W H [ARGS...]: the menu in a W x H window into
# $work/RENDERER.rgb, and whether the process loaded a GL driver into
# $work/RENDERER.gl (yes/no).
shows() {
  local renderer=$1 width=$2 height=$3
  shift 3
  [ $# -gt 0 ] || set -- --scale 1
  (cd "$work" && exec "$binary" --renderer "$renderer" "$@" >/dev/null 2>"$work/$renderer.stderr") &
  program_pid=$!
  local window_id
  window_id=$(timeout 20 xdotool search --sync --name '^Glimpt 10$' | head -n 1) || true
  if [ -z "$window_id" ]; then
    program_pid=""
    return 1
  fi
  xdotool windowmove "$window_id" 0 0 windowsize "$window_id" "$width" "$height"
  sleep 2
  if grep -qE 'swrast_dri|libgallium|libGLX_mesa' "/proc/$program_pid/maps"; then echo yes; else echo no; fi >"$work/$renderer.gl"
  xwd -silent -id "$window_id" -out "$work/w.xwd"
  /usr/bin/convert "$work/w.xwd" -crop "${width}x${height}+0+0" +repage -depth 8 "rgb:$work/$renderer.rgb"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

# within NAME "MEAN P99 MAX" MEAN_LIMIT P99_LIMIT
within() {
  read -r mean p99 _ <<<"$2"
  python3 -c "import sys; sys.exit(0 if $mean <= $3 and $p99 <= $4 else 1)" ||
    fail "$1: luma difference mean $mean, 99th percentile $p99 (limits $3, $4)"
  echo "$1: mean $mean, 99th percentile $p99"
}

for size in 640x480 1000x750; do
  width=${size%x*} height=${size#*x}
  shows software "$width" "$height" || { fail "no window (software): $(head -c 300 "$work/software.stderr")"; continue; }
  # Rounding to 1/256 in the weights: within one level everywhere.
  within "software at $size against the area average" \
    "$(python3 "$compare" window "$work/software.rgb" "$width" "$height" "$work/menu.rgb" 720 400)" 0.1 1
  [ "$(cat "$work/software.gl")" = no ] || fail "--renderer software loaded OpenGL"

  if shows gpu "$width" "$height"; then
    gpu_works=yes
    # The shader computes the CPU scaler's integer weights and rounding: the same bytes.
    if cmp -s "$work/gpu.rgb" "$work/software.rgb"; then
      echo "gpu at $size: the same picture as software, byte for byte"
    else
      fail "gpu at $size differs from software (luma mean, p99, max: $(python3 "$compare" pair "$work/gpu.rgb" "$work/software.rgb" "$width" "$height"))"
    fi
    [ "$(cat "$work/gpu.gl")" = yes ] || fail "--renderer gpu drew without OpenGL"
  elif grep -q "cannot draw the window with OpenGL" "$work/gpu.stderr"; then
    echo "no OpenGL here: --renderer gpu refused as it should: $(head -c 200 "$work/gpu.stderr")"
  else
    fail "--renderer gpu: $(head -c 300 "$work/gpu.stderr")"
  fi
done

# Xvfb drives no GPU: auto is the CPU path, and OpenGL is never loaded to find out.
shows auto 640 480 || fail "no window (auto): $(head -c 300 "$work/auto.stderr")"
[ "$(cat "$work/auto.gl" 2>/dev/null)" = no ] || fail "--renderer auto loaded OpenGL under Xvfb"
within "auto at 640x480 against the area average" \
  "$(python3 "$compare" window "$work/auto.rgb" 640 480 "$work/menu.rgb" 720 400)" 0.1 1

# Full screen takes the same path: the whole screen (no window manager here
# to do it, so sized as one would), the picture letterboxed at 1280 x 960.
renderers=(software)
[ "$gpu_works" = yes ] && renderers+=(gpu)
for renderer in "${renderers[@]}"; do
  shows "$renderer" 1280 1024 --fullscreen || { fail "no window (full screen, $renderer): $(head -c 300 "$work/$renderer.stderr")"; continue; }
  /usr/bin/convert -size 1280x1024 -depth 8 "rgb:$work/$renderer.rgb" -crop 1280x960+0+32 +repage -depth 8 "rgb:$work/full-$renderer.rgb"
  within "full screen, $renderer, against the area average" \
    "$(python3 "$compare" window "$work/full-$renderer.rgb" 1280 960 "$work/menu.rgb" 720 400)" 0.1 1
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all renderer checks passed"

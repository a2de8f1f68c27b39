#!/usr/bin/env bash
# What a request costs the X server beside its pixels (bench/xvfb_request_cost.cpp):
# frames of many small XShmPutImage blocks against one block of as many
# pixels, Xvfb and the client each pinned to a core of their own.
# Usage: bench/xvfb_request_cost.sh [FRAMES]   env SCREEN (default 1600x900),
#   CPU (default 13), XVFB_CPU (default 14)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
frames=${1:-20000}
work=$(mktemp -d /tmp/glimpt-request-cost-XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
c++ -O2 -std=c++20 "$here/xvfb_request_cost.cpp" -o "$work/xvfb_request_cost" -lX11 -lXext
. "$here/../tests/lib/xvfb.sh"
XVFB_SCREEN="${SCREEN:-1600x900}x24" start_xvfb
taskset -pc "${XVFB_CPU:-14}" "$xvfb_pid" >/dev/null

printf '%s frames on %s; per frame:\n%-17s %10s %10s\n' "$frames" "${SCREEN:-1600x900}" "blocks x W x H" "Xvfb us" "client us"
# One tiny block (a frame's fixed cost), then 100 blocks of growing size
# beside one block of as many pixels; then a frame of 3840 x 2160 Floating
# Pyramid as the window sends it (98 blocks of some 30 x 30), as few bigger
# blocks of as many pixels, and as the floor's one block of its rows.
for c in "1 1 1" "100 1 1" "100 8 8" "1 80 80" "100 16 16" "1 160 160" "1 16 468" "98 30 30" "10 100 100" \
  "1 30 1122"; do
  # shellcheck disable=SC2086
  taskset -c "${CPU:-13}" "$work/xvfb_request_cost" "$xvfb_pid" "$frames" $c
done

#!/usr/bin/env bash
# Recordings in the window, under Xvfb: --record records the whole run and
# record:/record:stop a part of it, paced to real time; a SIGTERM ends the
# run with both written. The pictures are 640 x 480 whatever the window's size.
# Usage: recording_window_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
export LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset XSCREENSAVER_WINDOW
for tool in Xvfb xdotool webpmux; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

work=$(mktemp -d /tmp/glimpt-recording-window-XXXXXX)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=lib/xvfb.sh
source "$source_dir/tests/lib/xvfb.sh"
start_xvfb
export SDL_VIDEODRIVER=x11
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# total_ms FILE: the durations of a WebP's frames, added up.
total_ms() { webpmux -info "$1" | awk '/^ *[0-9]+:/ { sum += $7 } END { print sum + 0 }'; }

cd "$work"
"$binary" --scale 1 --effect F9 --record whole.webp --keys "wait:1s record:part.webp wait:2s record:stop" \
  >out.txt 2>err.txt &
program_pid=$!
timeout 20 xdotool search --sync --name '^Glimpt 10$' >/dev/null || fail "no window"
sleep 4
kill -TERM "$program_pid"
set +e
wait "$program_pid"
code=$?
set -e
program_pid=""
[ "$code" -eq 0 ] || fail "exit code $code after SIGTERM: $(head -c 300 err.txt)"

for f in whole.webp part.webp; do
  webpmux -info "$f" >"$f.info" 2>&1 || { fail "$f does not read back"; continue; }
  grep -q "Canvas size: 640 x 480" "$f.info" || fail "$f: not 640 x 480"
done
part=$(total_ms part.webp)
# Two seconds of virtual time; the window may jump ahead when it falls behind.
[ "$part" -ge 1980 ] && [ "$part" -le 2400 ] || fail "the part lasts $part ms, not about 2000"
whole=$(total_ms whole.webp)
[ "$whole" -ge 3500 ] && [ "$whole" -le 7000 ] || fail "the whole run lasts $whole ms, not about 4000 to 5000"
frames=$(sed -n 's/^Number of frames: //p' part.webp.info)
[ "${frames:-0}" -ge 50 ] || fail "two seconds of the prism gave only $frames frames"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "recordings in the window: all passed"

#!/usr/bin/env bash
# Recordings through the real binary and Debian's webp tools: a recording
# reads back with webpmux and dwebp, its durations add up; a recording that
# cannot be written leaves whatever stood at its path as it was (a file, a
# symbolic link and the file it names), with no temporary file beside it;
# two recordings of one file are refused; what a recording killed outright
# left goes with the next recording to its path. (Every kind of thing at the
# path, protection, owners and links: output_safety_test.sh.)
# Usage: recording_files_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy

if ! command -v webpmux >/dev/null || ! command -v dwebp >/dev/null; then
  echo "SKIP: Debian's webp tools (webpmux, dwebp) are not installed"
  exit 77
fi

work=$(mktemp -d /tmp/glimpt-recording-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '1000,20,5\r\n' >SAVEDELA.Y

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run EXPECTED_CODE ARGS...: runs the program headless, standard error to err.txt.
run() {
  local expected=$1
  shift
  set +e
  "$@" 2>err.txt >/dev/null
  local code=$?
  set -e
  [ "$code" -eq "$expected" ] || fail "$*: exit code $code, expected $expected: $(head -c 300 err.txt)"
}

no_temporary_files() {
  local left
  left=$(find "$work" -name '*.glimpt-*' -o -name '.*.tmp-*' | head -n 3)
  [ -z "$left" ] || fail "$1: temporary files left: $left"
}

# --- A recording reads back with the webp tools ---
run 0 "$binary" --headless --effect F5 --keys "record:clock.webp wait:3s record:stop quit"
webpmux -info clock.webp >info.txt || fail "webpmux cannot read clock.webp"
frames=$(sed -n 's/^Number of frames: //p' info.txt)
total=$(awk '/^ *[0-9]+:/ { sum += $7 } END { print sum }' info.txt)
# Three seconds of boundaries, each when the cost running at it has passed (within a frame).
[ "${total:-0}" -ge 2986 ] && [ "$total" -le 3014 ] || fail "the durations add up to $total ms, not 3000"
[ "${frames:-0}" -ge 3 ] && [ "$frames" -le 6 ] || fail "a clock of three seconds gave $frames frames"
webpmux -get frame 1 clock.webp -o frame1.webp >/dev/null 2>&1 && dwebp -quiet frame1.webp -o frame1.png ||
  fail "the first frame does not decode"
grep -q "Canvas size: 640 x 480" info.txt || fail "not 640 x 480: $(head -n 1 info.txt)"

# --- Names: a recording is .webp or .gif ---
run 2 "$binary" --headless --record clip.png --keys "quit"
grep -q "webp or .gif" err.txt || fail "--record clip.png: no reason given: $(cat err.txt)"
run 2 "$binary" --headless --keys "record:clip.mp4 quit"
[ ! -e clip.png ] && [ ! -e clip.mp4 ] || fail "a recording with a bad name was written"

# --- A write that fails leaves the old file and the link as they were ---
printf 'old recording' >old.webp
printf 'old gif' >old.gif
ln -s old.webp link.webp
# Files of at most 4 KiB: the recording cannot be written whole.
limited() { bash -c 'trap "" XFSZ; ulimit -f 4; exec "$@"' limit "$@"; }
for target in old.webp old.gif link.webp; do
  run 1 limited "$binary" --headless --effect F9 --record "$target" --keys "wait:2s quit"
  grep -q "cannot write $target" err.txt || fail "$target: no write error: $(cat err.txt)"
  run 1 limited "$binary" --headless --effect F9 --keys "record:$target wait:2s record:stop quit"
  grep -q "cannot write $target" err.txt || fail "record:$target: no write error: $(cat err.txt)"
done
[ "$(cat old.webp)" = "old recording" ] || fail "old.webp changed by a failed recording"
[ "$(cat old.gif)" = "old gif" ] || fail "old.gif changed by a failed recording"
[ -L link.webp ] && [ "$(readlink link.webp)" = old.webp ] || fail "link.webp is no longer the link it was"
no_temporary_files failed

# --- Through a link that works: the file it names is replaced, the link stays ---
chmod 640 old.webp
run 0 "$binary" --headless --effect F5 --keys "record:link.webp wait:1s record:stop quit"
[ -L link.webp ] || fail "the link was replaced by the recording"
webpmux -info old.webp >/dev/null 2>&1 || fail "the file the link names is not the recording"
[ "$(stat -c %a old.webp)" = 640 ] || fail "the replaced file lost its permissions: $(stat -c %a old.webp)"
no_temporary_files replaced

# --- One file, two recordings: the second is refused, the first written ---
run 1 "$binary" --headless --effect F5 --record twice.webp --keys "wait:1s record:./twice.webp wait:1s record:stop quit"
grep -q "cannot record to ./twice.webp: another recording of this run writes to it" err.txt ||
  fail "a second recording of one file: $(cat err.txt)"
webpmux -info twice.webp >/dev/null 2>&1 || fail "the first recording of twice.webp was not written"
no_temporary_files twice

# --- A recording killed outright: the next one to its path removes what it left ---
for kind in webp gif; do
  "$binary" --headless --effect F1 --record "killed.$kind" --keys "wait:1000000s" 2>err.txt &
  pid=$!
  for _ in $(seq 100); do
    [ -n "$(find . -name "killed.$kind.glimpt-*" -size +1k)" ] && break
    sleep 0.05
  done
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  [ -n "$(find . -name "killed.$kind.glimpt-*")" ] || fail "killed $kind: no temporary file to remove (a test that tests nothing)"
  run 0 "$binary" --headless --effect F5 --keys "record:killed.$kind wait:1s record:stop quit"
  [ -s "killed.$kind" ] || fail "killed $kind: the next recording was not written"
done
no_temporary_files killed
# Earlier versions' hidden temporary files: removed, unless a process still writes one.
printf 'left' >.hidden.webp.tmp-Ab12Cd
printf 'held' >.hidden.webp.tmp-Xy34Zw
exec 3<.hidden.webp.tmp-Xy34Zw
run 0 "$binary" --headless --effect F5 --keys "record:hidden.webp wait:1s record:stop quit"
exec 3<&-
[ ! -e .hidden.webp.tmp-Ab12Cd ] || fail "an earlier version's temporary file was left"
[ -e .hidden.webp.tmp-Xy34Zw ] || fail "a temporary file held open was removed"
rm -f .hidden.webp.tmp-Xy34Zw

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "recording files: all passed"

#!/usr/bin/env bash
# Quit signals while a recording is written at the end of the program: the
# program says it is writing; a second SIGINT does not end it (the recording
# is whole, exit code 0); a third, or a SIGQUIT after the first, ends it at
# once. The writing is held up by a FIFO whose reader waits for the test's
# word, so the signals come while it is under way. And two SIGINTs 50 ms
# apart, whenever they come, leave a whole recording in a plain file.
# Usage: recording_quit_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy
ulimit -c 0  # a SIGQUIT that ends the program leaves no core file

command -v webpmux >/dev/null || { echo "SKIP: Debian's webp tools (webpmux) are not installed"; exit 77; }

work=$(mktemp -d /tmp/glimpt-recording-quit-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
printf '1000,20,5\r\n' >SAVEDELA.Y

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# wait_for FILE TEXT: until FILE holds TEXT (5 s at most).
wait_for() {
  for _ in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# held_run NAME SIGNALS...: records F9 into a FIFO whose reader takes
# nothing until told; sends the first signal, and once the program says it
# is writing, the others; then lets the reader read. Sets $code.
held_run() {
  local name=$1 first=$2
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir"
  mkfifo "$dir/out.webp"
  (exec 3<"$dir/out.webp"; while [ ! -e "$dir/go" ]; do sleep 0.05; done; exec cat <&3 >"$dir/got") &
  local reader=$!
  pids+=("$reader")
  sleep 0.2
  (cd "$dir" && exec "$binary" --headless --settings-dir "$work" --effect F9 --record out.webp \
    --keys "wait:1000000s" 2>err.txt) &
  local pid=$!
  pids+=("$pid")
  sleep 1
  kill "-$first" "$pid"
  wait_for "$dir/err.txt" "writing out.webp \.\.\." || fail "$name: no word that the recording is being written"
  for signal in "$@"; do
    kill "-$signal" "$pid" 2>/dev/null || true
    sleep 0.05
  done
  sleep 0.3
  touch "$dir/go"
  code=0
  { wait "$pid"; } 2>/dev/null || code=$?  # (bash's own word on a signal is not wanted)
  wait "$reader" 2>/dev/null || true
}

# whole_webp FILE: FILE is one whole WebP that webpmux reads.
whole_webp() {
  [ -s "$1" ] && [ "$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')" -eq $(($(stat -c %s "$1") - 8)) ] &&
    webpmux -info "$1" >/dev/null 2>&1
}

# --- A second SIGINT, or a SIGTERM, while it is written: it is written all the same ---
for second in INT TERM; do
  held_run "second-$second" INT "$second"
  [ "$code" -eq 0 ] || fail "second SIG$second: exit code $code: $(head -c 300 "$work/second-$second/err.txt")"
  grep -q "still writing" "$work/second-$second/err.txt" || fail "second SIG$second: no word that it goes on"
  whole_webp "$work/second-$second/got" || fail "second SIG$second: the reader did not get a whole recording"
done

# --- A third SIGINT, or a SIGQUIT after the first: the program ends at once ---
held_run third INT INT INT
[ "$code" -eq 130 ] || fail "a third SIGINT: exit code $code, expected 130 (ended by SIGINT)"
held_run quit INT QUIT
[ "$code" -eq 131 ] || fail "SIGQUIT after SIGINT: exit code $code, expected 131 (ended by SIGQUIT)"

# --- Two SIGINTs 50 ms apart, into a plain file ---
for kind in webp gif; do
  "$binary" --headless --settings-dir "$work" --effect F1 --record "two.$kind" --keys "wait:1000000s" 2>err.txt &
  pid=$!
  pids+=("$pid")
  sleep 1
  kill -INT "$pid"
  sleep 0.05
  kill -INT "$pid" 2>/dev/null || true
  code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "two SIGINTs, $kind: exit code $code: $(head -c 300 err.txt)"
  case $kind in
    webp) whole_webp two.webp || fail "two SIGINTs: not a whole WebP" ;;
    gif) [ "$(tail -c 1 two.gif | od -An -c | tr -d ' ')" = ";" ] || fail "two SIGINTs: not a whole GIF" ;;
  esac
  [ -z "$(find . -name 'two.*.glimpt-*')" ] || fail "two SIGINTs, $kind: a temporary file was left"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "recordings and quit signals: all passed"

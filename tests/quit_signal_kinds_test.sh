#!/usr/bin/env bash
# Every quit signal (TERM, INT, HUP, QUIT, PIPE) ends a headless run as
# closing the window does, wherever the program stands: at the menu, in an
# effect, in the middle of a stream of saves, in a write to a FIFO whose
# reader has stopped reading, and while a key file's writer keeps it
# waiting. Each run ends with exit code 0, nothing on standard error, a
# settings file that is whole (the old line or the new one) and no
# temporary file. And a reader that goes away (SIGPIPE for real) ends it too.
# Usage: quit_signal_kinds_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export SDL_VIDEODRIVER=dummy

work=$(mktemp -d /tmp/glimpt-quit-kinds-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A stream of saves: the settings screen saved and opened again, for ever.
long_wait="wait:1000000000s"
{
  for _ in $(seq 20000); do printf 'F11 wait:5f a wait:2f "250" Enter wait:2f Enter wait:5f\n'; done
  printf '%s\n' "$long_wait"
} >"$work/saves.keys"

# signal_run NAME SIGNAL SETUP ARGS...: SETUP (a shell snippet run in the
# run's directory first, may be empty) then the program with ARGS; SIGNAL
# once it has run for a moment.
signal_run() {
  local name=$1 signal=$2 setup=$3
  shift 3
  local dir="$work/$name"
  mkdir -p "$dir"
  printf '1000,20,5\r\n' >"$dir/SAVEDELA.Y"
  (cd "$dir" && eval "$setup")
  (cd "$dir" && exec "$binary" --headless "$@" 2>stderr.txt) &
  local pid=$!
  pids+=("$pid")
  sleep 0.7
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "$name: the program ended before the signal"
    return
  fi
  kill "-$signal" "$pid"
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 50 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$name: still running 5 s after SIG$signal"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  local code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "$name: exit code $code after SIG$signal, expected 0"
  [ ! -s "$dir/stderr.txt" ] || fail "$name: standard error: $(head -c 300 "$dir/stderr.txt")"
  local settings
  settings=$(od -An -c "$dir/SAVEDELA.Y" | tr -s ' ')
  case $settings in
    " 1 0 0 0 , 2 0 , 5 \r \n" | " 2 5 0 , 2 0 , 5 \r \n") ;;
    *) fail "$name: the settings file is not whole: $settings" ;;
  esac
  [ -z "$(find "$dir" -name 'SAVEDELA.Y.*')" ] || fail "$name: a temporary file was left"
}

# A FIFO whose reader takes a little and then stops reading: the trace's
# writes soon wait on it. And a FIFO that a writer holds open without
# writing, as the key file.
stalled_reader='mkfifo trace.fifo; (exec 3<trace.fifo; head -c 1000 <&3 >/dev/null; exec sleep 100) & echo $! >helper.pid; sleep 0.2'
idle_writer='mkfifo keys.fifo; (exec 3>keys.fifo; exec sleep 100) & echo $! >helper.pid; sleep 0.2'

for signal in TERM INT HUP QUIT PIPE; do
  signal_run "menu-$signal" "$signal" "" --keys "$long_wait"
  signal_run "effect-$signal" "$signal" "" --keys "F3 $long_wait"
  signal_run "saves-$signal" "$signal" "" --keys-file "$work/saves.keys"
  signal_run "stalled-trace-$signal" "$signal" "$stalled_reader" --trace trace.fifo --keys "F1 $long_wait"
  signal_run "idle-keys-$signal" "$signal" "$idle_writer" --keys-file keys.fifo
  for f in "$work"/*-"$signal"/helper.pid; do
    kill "$(cat "$f")" 2>/dev/null || true
  done
done

# A real SIGPIPE: the trace goes to standard output, and its reader stops
# after a few bytes.
dir="$work/real-pipe"
mkdir -p "$dir"
printf '1000,20,5\r\n' >"$dir/SAVEDELA.Y"
set +e
(cd "$dir" && timeout -k 5 20 "$binary" --headless --trace /dev/stdout --keys "F1 $long_wait" 2>stderr.txt | head -c 100 >/dev/null)
code=${PIPESTATUS[0]}
set -e
[ "$code" -eq 0 ] || fail "a reader that went away: exit code $code (124 is a hang, 141 death by SIGPIPE)"
[ ! -s "$dir/stderr.txt" ] || fail "a reader that went away: standard error: $(head -c 300 "$dir/stderr.txt")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "quit signal kinds: all runs ended cleanly"

#!/usr/bin/env bash
# SIGTERM and SIGINT end a headless run as closing the window does: at the
# menu, inside an effect and while a number is typed on the settings screen,
# the program ends with exit code 0, writes nothing on standard error, and
# leaves the settings file as it was (an edit not yet saved is dropped, as
# it would be by closing the window).
# Usage: quit_signals_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export SDL_VIDEODRIVER=dummy

work=$(mktemp -d /tmp/glimpt-signals-XXXXXX)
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

# signal_run NAME SIGNAL ARGS...: starts the program with ARGS, sends SIGNAL
# once it has run for a moment, and checks how it ended.
signal_run() {
  local name=$1 signal=$2
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir"
  printf '1000,20,5\r\n' >"$dir/SAVEDELA.Y"
  (cd "$dir" && exec "$binary" --headless "$@" 2>stderr.txt) &
  local pid=$!
  pids+=("$pid")
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "$name: the program ended before the signal"
    return
  fi
  kill "-$signal" "$pid"
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$name: still running 10 s after SIG$signal"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  local code=0
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "$name: exit code $code after SIG$signal, expected 0"
  [ ! -s "$dir/stderr.txt" ] || fail "$name: standard error: $(head -c 500 "$dir/stderr.txt")"
  [ "$(od -An -c "$dir/SAVEDELA.Y")" = "$(printf '1000,20,5\r\n' | od -An -c)" ] ||
    fail "$name: the settings file changed"
  [ -z "$(find "$dir" -name 'SAVEDELA.Y.*')" ] || fail "$name: a temporary file was left"
}

# Waits long enough that only the signal can end the run in time.
long_wait="wait:1000000000s"
signal_run menu_term TERM --keys "$long_wait"
signal_run menu_int INT --keys "$long_wait"
signal_run effect_term TERM --keys "F3 $long_wait"
signal_run effect_only_int INT --effect F9 --keys "$long_wait"
signal_run nested_term TERM --keys "F1 wait:1s F4 wait:1s F8 $long_wait"
signal_run typing_term TERM --keys "F11 wait:10f a \"12\" $long_wait"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "quit signals: all runs ended cleanly"

#!/usr/bin/env bash
# Option values are plain decimals within sensible ranges: anything else
# (hexadecimal, octal-looking, nan, inf, factors that would stall the
# virtual clock) ends with exit code 2 and a message naming the option;
# the ends of each range are taken. A key file that is a directory is an
# error; one that is a FIFO nobody writes, or /dev/null, reads as empty at
# once, and /dev/zero is refused instead of filling the memory.
# Usage: option_checks_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export SDL_VIDEODRIVER=dummy

work=$(mktemp -d /tmp/glimpt-options-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"
mkdir "$work/keys.d"
mkfifo "$work/keys.fifo"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect CODE MESSAGE ARGS...: the program headless in $work with ARGS ends
# with CODE within 20 s and says MESSAGE (empty: anything) on standard error.
expect() {
  local want=$1 message=$2
  shift 2
  set +e
  (cd "$work" && timeout -k 5 20 "$binary" --headless "$@" >/dev/null 2>"$work/err.txt" </dev/null)
  local code=$?
  set -e
  [ "$code" -eq "$want" ] || fail "$*: exit code $code, expected $want: $(head -c 200 "$work/err.txt")"
  [ -z "$message" ] || grep -qF -- "$message" "$work/err.txt" || fail "$*: no '$message': $(head -c 200 "$work/err.txt")"
}

for bad in "--speed 0.001" "--speed 1e-300" "--speed 1001" "--speed nan" "--speed inf" "--speed 0x10" \
  "--cycle nan" "--cycle inf" "--cycle 0x1p2" "--cycle -1" "--cycle 0.001" "--cycle 1441" \
  "--delay 0x10" "--delay 1e3" "--delay 1.5" "--delay 30001" "--color-interval nan" "--color-speed 0x1" \
  "--scale 0x2" "--scale 9"; do
  # shellcheck disable=SC2086
  expect 2 "${bad%% *}" $bad --keys quit
done
for good in "--speed 0.01" "--speed 1000" "--speed max" "--cycle 0.01" "--cycle 1440" "--delay 30000" \
  "--color-interval 479" "--delay 010"; do
  # shellcheck disable=SC2086
  expect 0 "" $good --keys quit
done

expect 2 "Is a directory" --keys-file "$work/keys.d"
expect 0 "" --keys-file "$work/keys.fifo"
expect 0 "" --keys-file /dev/null
expect 2 "longer than" --keys-file /dev/zero
expect 2 "No such file or directory" --keys-file "$work/none.keys"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "option checks: all passed"

#!/usr/bin/env bash
# The options of screen-saver use through the real binary, headless: the
# demo mode's turns, --settings-dir, the settings given on the command line
# (for this run only), and the exit code 2 for values out of range.
# Usage: saver_options_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy
unset XSCREENSAVER_WINDOW

work=$(mktemp -d /tmp/glimpt-saver-options-XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/settings" "$work/cwd"
printf '1000,20,5\r\n' >"$work/settings/SAVEDELA.Y"
run() { (cd "$work/cwd" && "$binary" --headless --settings-dir "$work/settings" "$@"); }
begun() { grep -o '^Handler F[0-9]* begin' "$1" | cut -d' ' -f2 | tr '\n' ' ' || true; }

# --- The demo mode: 3 s turns of virtual time, from F1 or from the effect given ---
run --cycle 0.05 --speed max --keys 'wait:7s quit' --trace "$work/cycle.txt" || fail "cycle run exited with $?"
[ "$(begun "$work/cycle.txt")" = "F1 F2 F3 " ] || fail "7 s of 3 s turns began '$(begun "$work/cycle.txt")', not 'F1 F2 F3 '"
run --cycle 0.05 --effect F10 --keys 'wait:4s quit' --trace "$work/cycle10.txt" || fail "cycle from F10 exited with $?"
[ "$(begun "$work/cycle10.txt")" = "F10 F1 " ] || fail "a turn from F10 began '$(begun "$work/cycle10.txt")', not 'F10 F1 '"
# A key that ends an effect before its time ends the program, as after --effect.
run --cycle 1 --keys 'wait:1s x wait:5s' --trace "$work/cycle-key.txt" || fail "cycle ended by a key exited with $?"
[ "$(begun "$work/cycle-key.txt")" = "F1 " ] || fail "after a key the demo mode went on: '$(begun "$work/cycle-key.txt")'"

# --- Settings from the command line: used, never written ---
run --effect F4 --delay 7 --keys 'wait:1s quit' --trace "$work/delay.txt" || fail "--delay run exited with $?"
grep -qx 'Pause 7' "$work/delay.txt" || fail "Crazy Circles did not pause 7 with --delay 7"
grep -q 'Pause 1000' "$work/delay.txt" && fail "Crazy Circles paused the file's 1000 with --delay 7"
# The settings screen shows them and saves them when left with Enter, in --settings-dir.
run --delay 7 --color-interval 30 --color-speed 9 --keys 'F11 wait:10f Enter wait:10f quit' ||
  fail "settings screen run exited with $?"
[ "$(cat "$work/settings/SAVEDELA.Y")" = $'7,30,9\r' ] ||
  fail "the settings screen saved '$(od -An -c "$work/settings/SAVEDELA.Y" | tr -s ' ')', not 7,30,9"
[ ! -e "$work/cwd/SAVEDELA.Y" ] || fail "a settings file appeared in the current directory"

# --- Values out of range and combinations that make no sense: exit code 2 ---
for args in "--delay 0" "--delay 30001" "--color-interval 480" "--color-speed 0" "--cycle 0" \
  "--settings-dir $work/missing" "--root" "--window-id 0x400001"; do
  set +e
  # shellcheck disable=SC2086
  (cd "$work/cwd" && "$binary" --headless $args --keys quit >/dev/null 2>"$work/usage.txt")
  code=$?
  set -e
  [ "$code" -eq 2 ] || fail "'$args' (headless) exited with $code, not 2: $(head -c 200 "$work/usage.txt")"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all saver option checks passed"

#!/usr/bin/env bash
# The table of option values every door judges alike
# (tests/fixtures/option_values.tsv), through glimpt10.exe under Wine: the
# same exit code as the table says and the same message as the Linux
# program's. Skipped (exit 77) without Wine or mingw-w64; the windows_build
# test builds the program first.
# Usage: windows_option_values_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy

for tool in wine x86_64-w64-mingw32-g++-posix; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/build-windows installs it)"
    exit 77
  fi
done
win_dir=$(dirname "$binary")/win  # built by tests/windows_build.sh
[ -f "$win_dir/glimpt10.exe" ] || { echo "FAIL: no $win_dir/glimpt10.exe (the windows_build test makes it)" >&2; exit 1; }

work=$(mktemp -d /tmp/glimpt-wine-options-XXXXXX)
export WINEPREFIX=$win_dir/wineprefix-options WINEDEBUG=-all
unset DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# One Wine server for every run, instead of one started for each.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true
# shellcheck source=tests/lib/option_values.sh
source "$source_dir/tests/lib/option_values.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rows=0
while IFS=$'\t' read -r want option value; do
  rows=$((rows + 1))
  run_native_door "$option" "$value" "$binary"
  linux_message=$message
  run_native_door "$option" "$value" wine "$win_dir/glimpt10.exe"
  [ "$code" = "$want" ] || fail "--$option '$value': exit code $code under Wine, not $want: $message"
  [ "$message" = "$linux_message" ] ||
    fail "--$option '$value': under Wine '$message', on Linux '$linux_message'"
done < <(option_value_rows native)
[ "$rows" -gt 0 ] || fail "no rows read from the table"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "windows option values: $rows values judged as on Linux"

#!/usr/bin/env bash
# The unit tests that need no platform, and those of the Windows store and
# command line, cross-built with mingw-w64 and run under Wine. Skipped
# (exit 77) without Wine or mingw-w64.
# Usage: windows_unit_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
for tool in wine x86_64-w64-mingw32-g++-posix; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
win_dir=$(dirname "$binary")/win  # built by tests/windows_build.sh
shopt -s nullglob
tests=("$win_dir"/tests/*_test.exe)
[ ${#tests[@]} -gt 0 ] || { echo "FAIL: no cross-built unit tests in $win_dir/tests" >&2; exit 1; }

export WINEPREFIX=$win_dir/wineprefix-unit WINEDEBUG=-all
unset DISPLAY
log=$(mktemp /tmp/glimpt-wine-unit-XXXXXX)
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true

failures=0
for t in "${tests[@]}"; do
  if wine "$t" --gtest_brief=1 >"$log" 2>&1; then
    echo "${t##*/}: $(grep -a 'PASSED' "$log" | tail -n 1 | tr -d '\r')"
  else
    echo "FAIL: ${t##*/} under Wine:" >&2
    tail -n 40 "$log" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || { echo "$failures test program(s) failed under Wine" >&2; exit 1; }
echo "windows unit tests: ${#tests[@]} programs passed under Wine"

#!/usr/bin/env bash
# The Windows program, cross-built with mingw-w64 and run under Wine, gives
# the same trace, text dumps, pictures, settings file and exit codes as the
# Linux program for the same key scripts. Skipped (exit 77) without Wine or
# mingw-w64. The windows_build test builds the Windows program first.
# Usage: windows_headless_test.sh GLIMPT10_BINARY SOURCE_DIR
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
exe=$win_dir/glimpt10.exe

work=$(mktemp -d /tmp/glimpt-wine-XXXXXX)
export WINEPREFIX=$win_dir/wineprefix-headless WINEDEBUG=-all
unset DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# One Wine server for every run, instead of one started for each.
# A server left from an earlier run would end on its own while this run uses it.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

run_both() {
  local name=$1 script=$2
  shift 2
  local code_linux=0 code_windows=0
  for side in linux windows; do
    mkdir -p "$work/$name/$side"
    printf '1000,20,5\r\n' >"$work/$name/$side/SAVEDELA.Y"
  done
  (cd "$work/$name/linux" && "$binary" --headless --keys "$script" --trace trace.txt "$@" >out.txt 2>&1) ||
    code_linux=$?
  (cd "$work/$name/windows" && wine "$exe" --headless --keys "$script" --trace trace.txt "$@" >out.txt 2>&1) ||
    code_windows=$?
  if [ "$code_linux" != "$code_windows" ]; then
    fail "$name: exit code $code_windows under Wine, $code_linux on Linux"
    head -c 2000 "$work/$name/windows/out.txt" >&2
  fi
  local file
  for file in "$work/$name/linux"/*; do
    local base=${file##*/}
    local other=$work/$name/windows/$base
    [ "$base" = out.txt ] && continue
    if [ ! -f "$other" ]; then
      fail "$name: no $base under Wine"
    elif [[ $base == *.png ]]; then
      if command -v compare >/dev/null; then
        local differ
        differ=$(compare -metric AE "$file" "$other" null: 2>&1) || true
        [ "$differ" = 0 ] || fail "$name: $base differs in $differ pixels"
      fi
    elif ! cmp -s "$file" "$other"; then
      fail "$name: $base differs"
      diff "$file" "$other" | head -5 >&2 || true
    fi
  done
  [ -s "$work/$name/linux/trace.txt" ] || fail "$name: no trace"
}

run_both menu "wait:1s text:menu.txt shot:menu.png quit"
for n in 1 2 3 4 5 6 7 8 9 10; do
  run_both "f$n" "F$n wait:3s shot:f$n.png Esc wait:10f text:menu.txt quit"
done
run_both nested "F9 wait:1s F5 wait:1s F11 wait:10f text:settings.txt Esc wait:10f F2 wait:1s Esc wait:10f \
Esc wait:10f text:menu.txt quit"
run_both settings_save 'F11 wait:10f text:settings.txt a "250" Enter Enter wait:1s text:menu.txt quit'
grep -q '^250,20,5' "$work/settings_save/windows/SAVEDELA.Y" || fail "settings_save: the file under Wine is not 250,20,5"
ls "$work/settings_save/windows" | grep -q '\.tmp$' && fail "settings_save: a temporary file was left behind"
run_both demo "wait:30s text:end.txt quit" --cycle 0.1 --speed max
run_both enter_at_menu "wait:5f Enter wait:1s"

# A read-only settings file is refused, and stays as it was.
mkdir -p "$work/readonly"
printf '1000,20,5\r\n' >"$work/readonly/SAVEDELA.Y"
(cd "$work/readonly" && wine cmd /c attrib +r SAVEDELA.Y >/dev/null 2>&1) || true
code=0
(cd "$work/readonly" && wine "$exe" --headless --keys 'F11 wait:10f a "250" Enter Enter wait:1s quit' \
  >out.txt 2>&1) || code=$?
[ "$code" = 1 ] || fail "readonly: exit code $code, not 1"
grep -qi 'denied in module SHELL' "$work/readonly/out.txt" || fail "readonly: no refusal reported: $(cat "$work/readonly/out.txt")"
cmp -s "$work/readonly/SAVEDELA.Y" <(printf '1000,20,5\r\n') || fail "readonly: the file changed"
ls "$work/readonly" | grep -q '\.tmp$' && fail "readonly: a temporary file was left behind"

# Where the settings live: with no SAVEDELA.Y in the current folder nor in
# %APPDATA%\Glimpt10, the one beside the program (as the zip has it) is
# copied there once and used; without that one either, the failure says how
# to go on.
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$(winepath -u "$appdata" 2>/dev/null)
if [ -n "$appdata_unix" ]; then
  rm -rf "$appdata_unix/Glimpt10"
  mkdir -p "$work/place/program" "$work/place/cwd"
  cp "$exe" "$work/place/program/"
  printf '900,20,5\r\n' >"$work/place/program/SAVEDELA.Y"
  (cd "$work/place/cwd" && wine "$work/place/program/glimpt10.exe" --headless --keys "F11 wait:5f text:s.txt Enter wait:5f quit" \
    >out.txt 2>&1) || fail "place: exit $? with the shipped copy beside the program: $(head -c 300 "$work/place/cwd/out.txt")"
  cmp -s "$appdata_unix/Glimpt10/SAVEDELA.Y" "$work/place/program/SAVEDELA.Y" ||
    fail "place: %APPDATA%\\Glimpt10\\SAVEDELA.Y was not made from the program's copy"
  grep -q "900" "$work/place/cwd/s.txt" || fail "place: the settings screen does not show the copied settings"
  rm -rf "$appdata_unix/Glimpt10"
  if (cd "$work/place/cwd" && wine "$exe" --headless --keys quit >out.txt 2>&1); then
    fail "place: a run with no settings anywhere succeeded"
  fi
  grep -q -- "--settings-dir DIR" "$work/place/cwd/out.txt" || fail "place: the failure does not say how to go on"
else
  fail "place: Wine does not say where %APPDATA% is"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "windows headless: the same trace, dumps and files under Wine as on Linux"

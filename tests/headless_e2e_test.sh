#!/usr/bin/env bash
# End to end through the real binary, headless: the menu's text and PNG
# dumps, the same bytes on every run, and the exit codes of the command line.
# Usage: headless_e2e_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
fixtures=$(dirname "$(realpath "$0")")/fixtures
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy  # never open a window, whatever the caller's DISPLAY

work=$(mktemp -d /tmp/glimpt-e2e-XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh directory with the shipped settings.
new_run_dir() {
  local dir="$work/$1"
  mkdir -p "$dir"
  printf '1000,20,5\r\n' >"$dir/SAVEDELA.Y"
  echo "$dir"
}

# --- The menu, dumped ---
run1=$(new_run_dir run1)
(cd "$run1" && "$binary" --headless --keys "wait:1s text:menu.txt shot:menu.png quit" --trace trace.txt) ||
  fail "menu run exited with $?"

if [ -f "$run1/menu.txt" ]; then
  # Blanks at the ends of the lines are kept in the dump; compare without
  # them here and check the widths apart.
  if ! diff "$fixtures/main_menu.txt" <(sed 's/ *$//' "$run1/menu.txt") >&2; then
    fail "menu text differs"
  fi
  lines=$(wc -l <"$run1/menu.txt")
  [ "$lines" -eq 25 ] || fail "menu text has $lines lines, not 25"
  while IFS= read -r line; do
    width=$(printf '%s' "$line" | wc -m)
    [ "$width" -eq 80 ] || fail "a menu text line is $width characters wide: '$line'"
  done <"$run1/menu.txt"
else
  fail "no menu.txt"
fi

if [ -f "$run1/menu.png" ]; then
  file "$run1/menu.png" | grep -q 'PNG image data, 720 x 400, 8-bit/color RGB' ||
    fail "menu.png is not a 720 x 400 RGB PNG: $(file "$run1/menu.png")"
else
  fail "no menu.png"
fi

head -n 1 "$run1/trace.txt" | grep -qx 'LoadSettings 1000 20 5' || fail "the trace does not start with LoadSettings"
sed -n 2p "$run1/trace.txt" | grep -qx 'SetMode Text80x25' || fail "the trace's second line is not SetMode Text80x25"

# --- The same run again gives the same bytes ---
run2=$(new_run_dir run2)
(cd "$run2" && "$binary" --headless --keys "wait:1s text:menu.txt shot:menu.png quit" --trace trace.txt) ||
  fail "second menu run exited with $?"
for f in menu.txt menu.png trace.txt; do
  cmp -s "$run1/$f" "$run2/$f" || fail "$f differs between two identical runs"
done

# An effect in a graphics mode, twice: an indexed PNG, the same every time.
for run in fx1 fx2; do
  dir=$(new_run_dir $run)
  (cd "$dir" && "$binary" --headless --clock 08:15:30.25 --effect F9 \
    --keys "wait:2s shot:prism.png text:prism.txt quit" --trace trace.txt) || fail "F9 run $run exited with $?"
done
file "$work/fx1/prism.png" | grep -q 'PNG image data, 640 x 480, .*colormap' ||
  fail "prism.png is not a 640 x 480 indexed PNG: $(file "$work/fx1/prism.png")"
for f in prism.png prism.txt trace.txt; do
  cmp -s "$work/fx1/$f" "$work/fx2/$f" || fail "F9: $f differs between two identical runs"
done

# The key script from a file; the end of the script ends a headless run.
dir=$(new_run_dir script_file)
printf 'wait:5f\ntext:a.txt\n' >"$dir/keys.txt"
(cd "$dir" && "$binary" --headless --keys-file keys.txt) || fail "--keys-file run exited with $?"
[ -f "$dir/a.txt" ] || fail "--keys-file: no a.txt"

# --- Exit codes ---
expect_exit() {
  local want=$1 what=$2
  shift 2
  local dir
  dir=$(new_run_dir "exit$RANDOM")
  local got=0
  (cd "$dir" && "$@" >"$dir/out" 2>"$dir/err") || got=$?
  [ "$got" -eq "$want" ] || fail "$what: exit code $got, expected $want ($(head -c 300 "$dir/err"))"
}
expect_exit 0 "--help" "$binary" --help
expect_exit 0 "--version" "$binary" --version
expect_exit 2 "an unknown option" "$binary" --headless --no-such-option
expect_exit 2 "a bad key token" "$binary" --headless --keys "F1 Bogus"
expect_exit 2 "an unterminated string" "$binary" --headless --keys '"abc'
expect_exit 2 "a bad clock" "$binary" --headless --clock 24:00:00
expect_exit 2 "a bad speed" "$binary" --headless --speed fast
expect_exit 2 "a bad effect" "$binary" --headless --effect F11
expect_exit 2 "both --keys and --keys-file" "$binary" --headless --keys quit --keys-file x
expect_exit 2 "a missing key file" "$binary" --headless --keys-file /nonexistent/keys.txt
expect_exit 1 "an unwritable shot" "$binary" --headless --keys "shot:/nonexistent/x.png"
expect_exit 1 "an unwritable trace" "$binary" --headless --trace /nonexistent/t.txt
expect_exit 0 "Enter at the menu" "$binary" --headless --keys "wait:5f Enter wait:1s"
expect_exit 0 "an effect ended by a key" "$binary" --headless --effect F4 --keys "wait:1s x wait:1s"

# A missing settings file is the program's own failure: reported, exit code 1.
dir=$(mktemp -d "$work/nosettings-XXXXXX")
got=0
(cd "$dir" && "$binary" --headless --keys "wait:1s quit" 2>err.txt) || got=$?
[ "$got" -eq 1 ] || fail "missing settings file: exit code $got, expected 1"
grep -q "File not found" "$dir/err.txt" || fail "missing settings file: no 'File not found' on standard error"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all headless end-to-end checks passed"

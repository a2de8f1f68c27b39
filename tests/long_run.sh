#!/usr/bin/env bash
# Runs every effect for a stretch of virtual time headless and checks that it
# went the whole way without a fault: exit code 0, nothing on standard error
# (no failure report, no sanitizer report), the text dump written at the end
# of the stretch, the settings file untouched, resident memory bounded and
# flat. The clock starts before midnight, so every run crosses it.
#
# Usage: long_run.sh GLIMPT10_BINARY SOURCE_DIR SETTINGS HOURS [EFFECTS...]
#   SETTINGS  the settings file's line, e.g. 1000,20,5
#   HOURS     virtual hours per effect (a real number)
#   EFFECTS   F1 ... F10 (default all ten)
#   JOBS=1    effects run at a time
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
settings=$3
hours=$4
shift 4
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10)
jobs=${JOBS:-1}
export SDL_VIDEODRIVER=dummy
# AddressSanitizer's quarantine grows resident memory without a leak; its own
# leak check at exit stands in for the flatness check there.
flat=--flat
if ldd "$binary" 2>/dev/null | grep -q libasan; then flat=; fi

seconds=$(python3 -c "print(round($hours * 3600))")
clock=$(python3 -c "h = (24 - ($seconds / 2) / 3600) % 24; t = int(h * 3600); print('%02d:%02d:%02d' % (t // 3600, t // 60 % 60, t % 60))")
work=$(mktemp -d /tmp/glimpt-long-XXXXXX)
trap 'rm -rf "$work"' EXIT

# run_one EFFECT: one effect's run; prints one line, exits non-zero on a fault.
run_one() {
  local effect=$1 dir="$work/$1" faults=()
  mkdir -p "$dir"
  printf '%s\r\n' "$settings" >"$dir/SAVEDELA.Y"
  local report code=0
  report=$(python3 "$source_dir/tests/measured_run.py" --cwd "$dir" --max-rss-mib 192 $flat -- \
    "$binary" --headless --effect "$effect" --clock "$clock" --keys "wait:${seconds}s text:end.txt" 2>>"$dir/memory.txt") ||
    code=$?
  [ "$code" -eq 0 ] || faults+=("exit code $code")
  [ ! -s "$dir/stderr.txt" ] || faults+=("standard error: $(head -c 2000 "$dir/stderr.txt")")
  [ ! -s "$dir/memory.txt" ] || faults+=("$(cat "$dir/memory.txt")")
  [ -f "$dir/end.txt" ] || faults+=("the run ended before the end of its ${seconds} s")
  [ "$(cat "$dir/SAVEDELA.Y")" = "$(printf '%s\r\n' "$settings")" ] || faults+=("the settings file changed")
  if [ ${#faults[@]} -eq 0 ]; then
    echo "$effect settings=$settings virtual_s=$seconds clock=$clock $report"
  else
    echo "$effect settings=$settings virtual_s=$seconds clock=$clock FAULT: ${faults[*]}"
    return 1
  fi
}
export -f run_one
export binary source_dir settings seconds clock work

status=0
printf '%s\n' "${effects[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1
exit $status

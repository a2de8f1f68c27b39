#!/usr/bin/env bash
# Long random-key storms: many seeds, hours of virtual time each, under the
# sanitizer build. Same checks as tests/key_storm_test.sh (exit code 0,
# nothing on standard error, every checkpoint on the menu, the settings file
# one valid line, memory bounded and flat), on seeds the test does not use.
#
# Usage: bench/key_storm_long.sh [GLIMPT10_BINARY]
#   SEEDS="100 101 ..."  seeds to play (default 100 to 115)
#   MINUTES=180          virtual minutes per storm
#   JOBS=2               storms at a time
set -euo pipefail
cd "$(dirname "$0")/.."

binary=$(realpath "${1:-build-asan/glimpt10}")
seeds=${SEEDS:-$(seq 100 115)}
minutes=${MINUTES:-180}
jobs=${JOBS:-2}
export SDL_VIDEODRIVER=dummy

log=$(mktemp -d /tmp/glimpt-storms-XXXXXX)
echo "storms of $minutes virtual minutes with $binary, logs in $log"
start=$(date +%s)
# shellcheck disable=SC2086
printf '%s\n' $seeds | xargs -P "$jobs" -I{} sh -c \
  'python3 tests/key_storm.py run "$0" --seed {} --minutes "$1" --max-rss-mib 192 --flat >"$2/{}.log" 2>&1 ||
   echo "seed {}: FAULT"' "$binary" "$minutes" "$log"
cat "$log"/*.log
echo "wall time: $(( $(date +%s) - start )) s"
if grep -l FAULT "$log"/*.log >/dev/null 2>&1; then
  echo "FAULTS in: $(grep -l FAULT "$log"/*.log | xargs -n1 basename | tr '\n' ' ')" >&2
  exit 1
fi
echo "no fault"

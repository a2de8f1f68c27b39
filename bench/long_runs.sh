#!/usr/bin/env bash
# Every effect for a virtual day (24 hours) headless under the sanitizer
# build, at the shipped settings and at the busiest ones, across midnight:
# no fault, no failure report, the whole stretch run, memory flat.
#
# Usage: bench/long_runs.sh [GLIMPT10_BINARY]
#   HOURS=24                  virtual hours per effect
#   SETTINGS="1000,20,5 1,1,1" settings lines to run with
#   JOBS=2                    effects at a time
# One virtual hour takes 1 to 21 s per effect under AddressSanitizer on this
# kind of machine, so a day of all ten at both settings is about an hour of
# CPU time (JOBS=2: about 30 minutes).
set -euo pipefail
cd "$(dirname "$0")/.."

binary=${1:-build-asan/glimpt10}
hours=${HOURS:-24}
status=0
for settings in ${SETTINGS:-1000,20,5 1,1,1}; do
  start=$(date +%s)
  JOBS=${JOBS:-2} bash tests/long_run.sh "$binary" . "$settings" "$hours" || status=1
  echo "settings $settings: $(( $(date +%s) - start )) s"
done
[ "$status" -eq 0 ] && echo "no fault" || echo "FAULTS above" >&2
exit $status

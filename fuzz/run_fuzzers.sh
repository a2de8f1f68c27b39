#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer and
# UBSan) and runs each one for a bounded time on a copy of its seed corpus,
# as many at once as there are cores (one process, one core, per target), so
# that a new target costs CI a share of the cores, not another minute.
# Exits non-zero when any target finds a fault; the input that shows it is
# kept in build-fuzz/findings/.
#
#   FUZZ_SECONDS=60   time per target
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=build-fuzz

# scripts/setup leaves these out (CI's fuzzing stage installs them).
command -v clang++ >/dev/null ||
  { echo "fuzz: needs clang and its libFuzzer (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

findings=$PWD/$build/findings
logs=$PWD/$build/fuzz-logs
mkdir -p "$findings" "$logs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one target; its verdict goes to its log's last line.
fuzz_target() {
  local target=$1 corpus=$work/$1 log=$logs/$1.log
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$corpus/"; fi
  # A unit that takes seconds is a finding too, so the time-out is short.
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" "$corpus" >"$log" 2>&1; then
    echo "$target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") executions in ${seconds} s, no finding"
  else
    echo "$target: FINDING, see $log and $findings/" >&2
    grep -E "ERROR|SUMMARY|runtime error|deadly signal|timeout|Test unit written" "$log" | head -n 20 >&2 || true
    return 1
  fi
}

cores=$(nproc)
status=0
running=0
for source in fuzz/*_fuzz.cpp; do
  if [ "$running" -ge "$cores" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_target "$(basename "$source" .cpp)" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status

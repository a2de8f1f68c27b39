#!/usr/bin/env bash
# The table of option values every door judges alike
# (tests/fixtures/option_values.tsv), through the web page's query in
# headless Chromium: the exit code the table says in <output id="exit"> and
# the Linux program's message in <output id="message">. The query is read as
# URLSearchParams reads it: a '+' is a blank. Skipped (exit 77) until
# scripts/build-web has built the page.
# Usage: web_page_option_values_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy

work=$(mktemp -d /tmp/glimpt-web-options-XXXXXX)
[ -n "${GLIMPT_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib/web_page.sh
source "$source_dir/tests/lib/web_page.sh"
find_web_page
# shellcheck source=tests/lib/option_values.sh
source "$source_dir/tests/lib/option_values.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Each case: the query, the exit code and the Linux program's message for
# the same values. The page runs at speed=max unless the row is of speed.
queries=() wants=() messages=() names=()
add_case() {
  local name=$1 query=$2 want=$3
  shift 3
  run_native_door "$@" "$binary"
  names+=("$name") queries+=("$query") wants+=("$want") messages+=("$message")
}
while IFS=$'\t' read -r want option value; do
  query="$option=$(url_quote "$value")"
  [ "$option" = keys ] || query="$query&keys=quit"
  [ "$option" = speed ] || query="$query&speed=max"
  add_case "$option=$value" "$query" "$want" "$option" "$value"
done < <(option_value_rows every)
# A '+' in a query is a blank (as forms and URLSearchParams write it), %2B a '+'.
add_case "keys with + for blanks" "keys=wait:5f+Shift%2BF3+wait:1s+quit&speed=max" 0 keys 'wait:5f Shift+F3 wait:1s quit'
add_case "a bad key script with + for blanks" "keys=wait:5f+wait:xs+quit&speed=max" 2 keys 'wait:5f wait:xs quit'

mapfile -t flags < <(chromium_flags "$work/profile")
mapfile -t results < <(printf '%s\n' "${queries[@]}" |
  timeout 300 python3 "$source_dir/tests/lib/web_page_runs.py" "$page" "$work/browser.log" "$chromium" "${flags[@]}")
if [ "${#results[@]}" -ne "${#queries[@]}" ]; then
  fail "the browser answered ${#results[@]} of ${#queries[@]} queries"
  browser_log_tail "$work/browser.log" >&2
fi
for i in "${!results[@]}"; do
  IFS=$'\t' read -r code message <<<"${results[$i]}"
  [ "$code" = "${wants[$i]}" ] || fail "${names[$i]} (?${queries[$i]}): the page ended with '$code', not ${wants[$i]}: $message"
  [ "$message" = "${messages[$i]}" ] ||
    fail "${names[$i]} (?${queries[$i]}): the page said '$message', the program '${messages[$i]}'"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "web page option values: ${#queries[@]} queries judged as on the command line"

#!/usr/bin/env bash
# The table of option values every door judges alike
# (tests/fixtures/option_values.tsv), through the Linux program: each ends
# with its exit code, a refused value with one line naming the option, a
# taken one with none. windows_option_values_test.sh and
# web_page_option_values_test.sh put the same table to the other doors.
# Usage: option_values_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export SDL_VIDEODRIVER=dummy
work=$(mktemp -d /tmp/glimpt-option-values-XXXXXX)
trap 'rm -rf "$work"' EXIT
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
  [ "$code" = "$want" ] || fail "--$option '$value': exit code $code, not $want: $message"
  if [ "$want" = 2 ]; then
    name="--$option"
    [ "$option" != keys ] || name="key script"
    [[ $message == "glimpt10: $name"* && $message != *$'\n'* ]] ||
      fail "--$option '$value': not one line naming the option: '$message'"
  else
    [ -z "$message" ] || fail "--$option '$value': said '$message'"
  fi
done < <(option_value_rows native)
[ "$rows" -gt 0 ] || fail "no rows read from the table"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "option values: $rows values judged as the table says"

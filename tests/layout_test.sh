#!/usr/bin/env bash
# The folders include one another only as docs/architecture.md says, and the
# core (everything but the hosts) includes no platform header. Change the
# table there and the rules here together.
# Usage: layout_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

src=$(dirname "$(realpath "$0")")/../src

# The folders each folder may include, besides itself.
declare -A allowed=(
  [display]=""
  [machine]="display"
  [effects]="machine"
  [shell]="machine display effects"
  [host]="machine display"
  [web]="machine display shell host"  # host/: its platform-free parts (key scripts, dumps)
  [win]="machine display shell host"
  # web and win hold their platform's entry point too
)
core="display machine effects shell"
# Headers only a host may include.
platform='^(unistd\.h|fcntl\.h|signal\.h|sys/.*|SDL.*|X11/.*|png\.h|emscripten.*|windows\.h|CLI/.*)$'

failures=0
for folder in "${!allowed[@]}"; do
  [ -d "$src/$folder" ] || continue
  while IFS= read -r file; do
    while IFS= read -r header; do
      target=${header%%/*}
      if [ "$target" != "$header" ] && [ -d "$src/$target" ] && [ "$target" != "$folder" ] &&
        [[ " ${allowed[$folder]} " != *" $target "* ]]; then
        echo "FAIL: ${file#"$src"/} includes $header: $folder/ may not include $target/" >&2
        failures=$((failures + 1))
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    if [[ " $core " == *" $folder "* ]]; then
      while IFS= read -r header; do
        if [[ $header =~ $platform ]]; then
          echo "FAIL: ${file#"$src"/} includes the platform header <$header>" >&2
          failures=$((failures + 1))
        fi
      done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$file")
    fi
  done < <(find "$src/$folder" -type f \( -name '*.h' -o -name '*.cpp' \))
done

[ "$failures" -eq 0 ] || exit 1
echo "layout: every include follows the folder rules"

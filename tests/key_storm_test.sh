#!/usr/bin/env bash
# Random-key storms with fixed seeds, headless: function keys nested deep,
# keys pressed again while their own effect runs, the settings screen with
# typed numbers good and bad, for half a virtual hour each. The run
# must end with exit code 0 and nothing on standard error, every return to
# the menu must show the menu, the settings file must be one valid line (the
# one the storm saved), and resident memory must stay bounded and flat.
# Usage: key_storm_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$2
export SDL_VIDEODRIVER=dummy

# AddressSanitizer holds freed memory in quarantine, so resident memory grows
# under it without a leak; its own leak check at exit stands in for the
# flatness check there.
flat=--flat
if ldd "$binary" 2>/dev/null | grep -q libasan; then flat=; fi

status=0
for seed in 1 2 3 4; do
  python3 "$source_dir/tests/key_storm.py" run "$binary" --seed "$seed" --minutes 30 --max-rss-mib 192 $flat ||
    status=1
done
exit $status

#!/usr/bin/env bash
# Every effect for one virtual hour at the busiest settings (no pauses, the
# densest prism fans), where the most is drawn per virtual second.
# Usage: long_run_busy_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail
exec bash "$2/tests/long_run.sh" "$1" "$2" 1,1,1 1

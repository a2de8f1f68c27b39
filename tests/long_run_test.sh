#!/usr/bin/env bash
# Every effect for one virtual hour at the shipped settings, across midnight.
# Usage: long_run_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail
exec bash "$2/tests/long_run.sh" "$1" "$2" 1000,20,5 1

#!/usr/bin/env bash
# The web page under faults (see tests/lib/web_faults_check.py): a link of
# 60,000 shot: steps, settings in the browser's storage that the program
# cannot read and the page's "Reset the settings", saved settings kept
# through runs that never save.
# Usage: web_page_faults_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

source_dir=$(realpath "$2")
work=$(mktemp -d /tmp/glimpt-web-faults-XXXXXX)
[ -n "${GLIMPT_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib/web_page.sh
source "$source_dir/tests/lib/web_page.sh"
find_web_page

sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
timeout 500 python3 "$source_dir/tests/lib/web_faults_check.py" "$chromium" "$page" "$work" "${sandbox[@]}"

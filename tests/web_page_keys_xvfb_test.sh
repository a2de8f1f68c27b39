#!/usr/bin/env bash
# The web page in headful Chromium under Xvfb, with real key events from
# xdotool: F1, F3, F5, F7, F11 and F12 reach the program, and the browser
# does none of its own actions for them; a hidden tab goes on at its pace
# when shown again.
# Usage: web_page_keys_xvfb_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(mktemp -d /tmp/glimpt-web-keys-XXXXXX)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${GLIMPT_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/lib/web_page.sh
source "$source_dir/tests/lib/web_page.sh"
find_web_page
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=tests/lib/xvfb.sh
source "$source_dir/tests/lib/xvfb.sh"
start_xvfb

# The run the hidden tab makes, natively: its number of Pause calls.
mkdir -p "$work/native"
printf '1000,20,5\r\n' >"$work/native/SAVEDELA.Y"
(cd "$work/native" && SDL_VIDEODRIVER=dummy "$binary" --headless --effect F9 --clock 12:00:00 --keys 'wait:12s quit' \
  --trace trace >/dev/null)
native_pauses=$(grep -c '^Pause ' "$work/native/trace")

sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
timeout 300 python3 "$source_dir/tests/lib/web_keys_check.py" "$chromium" "$page" "$work" "$native_pauses" \
  "${sandbox[@]}"

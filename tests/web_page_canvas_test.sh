#!/usr/bin/env bash
# The page's canvas shows what one whole render and one whole sharp scale of
# the picture give, pixel for pixel, although only the parts that changed are
# rendered, scaled and put: every picture drawn in a run through the menu,
# effects that change little or much of the picture (in few parts or in
# hundreds), the settings screen with its blinking cursor and the 16- and
# 256-colour modes is read back and compared (check-canvas=1), at the page's
# own size and at an odd one.
# Usage: web_page_canvas_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

source_dir=$(realpath "$2")
work=$(mktemp -d /tmp/glimpt-web-canvas-XXXXXX)
[ -n "${GLIMPT_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib/web_page.sh
source "$source_dir/tests/lib/web_page.sh"
find_web_page

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

keys='wait:1s F1 wait:1s Esc wait:5f F2 wait:1s Esc wait:5f F3 wait:1s Esc wait:5f F4 wait:1s Esc wait:5f F7 wait:1s Esc wait:5f F9 wait:1s Esc wait:5f'
keys="$keys F10 wait:1s Esc wait:5f F11 wait:20f a wait:20f \"12\" wait:5f Enter wait:10f Enter wait:10f quit"
query="clock=12:00:00&check-canvas=1&keys=$(url_quote "$keys")"

for size in 1280,1024 777,555; do
  mapfile -t flags < <(chromium_flags "$work/profile-$size")
  timeout 300 "$chromium" --headless "${flags[@]}" "--window-size=$size" --virtual-time-budget=600000 --dump-dom \
    "file://$page?$query" >"$work/dom-$size.html" 2>"$work/browser-$size.log" || true
  report=$(sed -n 's/.*<pre id="canvas-check">\([^<]*\)<\/pre>.*/\1/p' "$work/dom-$size.html" | head -1)
  exit_code=$(sed -n 's/.*<output id="exit">\([^<]*\)<\/output>.*/\1/p' "$work/dom-$size.html" | head -1)
  echo "window $size: $report (exit ${exit_code:-none})"
  if [ "$exit_code" != 0 ]; then
    fail "window $size: the page ended with '${exit_code:-none}'"
    [ -n "$exit_code" ] || browser_log_tail "$work/browser-$size.log" >&2
  fi
  checked=$(sed -n 's/^checked \([0-9]*\) differing.*/\1/p' <<<"$report")
  differing=$(sed -n 's/^checked [0-9]* differing \([0-9]*\).*/\1/p' <<<"$report")
  if [ -z "$checked" ]; then
    fail "window $size: the page published no canvas check"
  else
    [ "$checked" -ge 50 ] || fail "window $size: only $checked pictures checked"
    [ "$differing" = 0 ] || fail "window $size: the canvas differs from the whole picture: $report"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "web page canvas: every picture drawn equals the whole picture scaled whole"

# Sourced by the web page's tests: finds the page and the browser, or skips
# the test (exit 77) when either is missing. Sets page (a file:// URL's
# path) and chromium. Needs $work and $source_dir.
find_web_page() {
  page=${GLIMPT_WEB_PAGE:-$source_dir/build-web/glimpt10.html}
  if [ ! -f "$page" ]; then
    echo "SKIP: no web page at $page (build it with scripts/build-web)"
    exit 77
  fi
  page=$(realpath "$page")
  chromium=$(command -v chromium || command -v chromium-browser || true)
  if [ -z "$chromium" ]; then
    echo "SKIP: no chromium to open the web page with"
    exit 77
  fi
}

# The flags of a quiet browser with a profile of its own ($1).
chromium_flags() {
  local flags=(--no-first-run --disable-background-networking --disable-component-update --disable-sync
    --disable-default-apps --disable-gpu "--user-data-dir=$1")
  # The sandbox refuses to start as root.
  [ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
  printf '%s\n' "${flags[@]}"
}

# $1 quoted for a URL's query, every reserved character escaped.
url_quote() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

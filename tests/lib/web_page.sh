# Sourced by the web page's tests: finds the page and the browser, or skips
# the test (exit 77) when either is missing, and fails it when the browser
# cannot start. Sets page (a file:// URL's path) and chromium. Needs $work
# and $source_dir.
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
  check_browser_starts
}

# The browser's last lines in its log $1, without the D-Bus complaints
# that it makes on any machine without a desktop session.
browser_log_tail() { grep -v 'dbus' "$1" | tail -n "${2:-8}" | sed 's/^/  | /' || true; }

# Fails the test, with the browser's own words and the way out, when the
# browser cannot even show an empty page (as an ordinary user without a
# sandbox it can use, say): every check would fail, and the log that says
# why goes with the test's directory.
check_browser_starts() {
  local dom=$work/browser-check.html log=$work/browser-check.log flags
  mapfile -t flags < <(chromium_flags "$work/browser-check-profile")
  timeout 60 "$chromium" --headless "${flags[@]}" --dump-dom 'data:text/html,<title>started</title>' \
    >"$dom" 2>"$log" || true
  grep -q '<title>started</title>' "$dom" && return
  echo "FAIL: $chromium could not start; its last lines:" >&2
  browser_log_tail "$log" >&2
  if grep -qiE 'sandbox|namespace' "$log"; then
    echo "An ordinary user's Chromium needs a sandbox: install the chromium-sandbox package" \
      "(sudo apt-get install chromium-sandbox), or allow unprivileged user namespaces" \
      "(sudo sysctl kernel.unprivileged_userns_clone=1; on Ubuntu 23.10 and later" \
      "kernel.apparmor_restrict_unprivileged_userns=0)." >&2
  fi
  exit 1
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

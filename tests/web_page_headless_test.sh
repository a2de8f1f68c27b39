#!/usr/bin/env bash
# The web page in headless Chromium runs key scripts at speed=max; its trace
# and text dumps equal the native program's byte for byte: the menu, every
# effect, a chain of nested handlers, the settings screen with a save and a
# second load of the page in the same browser profile showing the saved
# value, the URL parameters that mirror the command line, and the page's
# bounds on its trace and on a key script's dumps.
# Usage: web_page_headless_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy

work=$(mktemp -d /tmp/glimpt-web-XXXXXX)
[ -n "${GLIMPT_KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib/web_page.sh
source "$source_dir/tests/lib/web_page.sh"
find_web_page

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Opens the page with a query in the browser profile $1 and writes what it
# published into the directory $2: exit, trace and text-NAME files. The page
# comes from disk unless $page_url names it on a server.
page_url=""
run_page() {
  local profile=$1 out=$2 query=$3
  mkdir -p "$out"
  mapfile -t flags < <(chromium_flags "$profile")
  timeout 120 "$chromium" --headless "${flags[@]}" --virtual-time-budget=600000 --dump-dom \
    "${page_url:-file://$page}?$query" >"$out/dom.html" 2>"$out/browser.log" || true
  python3 - "$out" <<'PY'
import html, re, sys
out = sys.argv[1]
dom = open(out + "/dom.html", encoding="utf-8").read()
exit_code = re.search(r'<output id="exit">([^<]*)</output>', dom)
open(out + "/exit", "w").write(exit_code.group(1) if exit_code else "none")
for m in re.finditer(r'<pre id="([^"]+)">(.*?)</pre>', dom, re.S):
    with open(out + "/" + m.group(1), "w", encoding="utf-8", newline="") as f:
        f.write(html.unescape(m.group(2)))
PY
}

# Runs the native program headless in the directory $1 with the rest as
# arguments; the directory keeps the trace and the dumps.
run_native() {
  local dir=$1
  shift
  mkdir -p "$dir"
  [ -f "$dir/SAVEDELA.Y" ] || printf '1000,20,5\r\n' >"$dir/SAVEDELA.Y"
  local code=0
  (cd "$dir" && "$binary" --headless --trace trace "$@") >"$dir/stdout" 2>"$dir/stderr" || code=$?
  echo "$code" >"$dir/exit"
}

# The same bytes in the page's run and the native one: the exit code, the
# trace and each text dump named in the script.
compare() {
  local name=$1 native=$2 web=$3
  shift 3
  if [ "$(cat "$web/exit")" != "$(cat "$native/exit")" ]; then
    fail "$name: the page ended with '$(cat "$web/exit")', the program with $(cat "$native/exit")"
    # No end at all: the browser's log may say why.
    [ "$(cat "$web/exit")" != none ] || browser_log_tail "$web/browser.log" >&2
  fi
  local file
  for file in trace "$@"; do
    local web_file=$web/$file
    [ "$file" = trace ] || web_file=$web/text-$file
    if [ ! -f "$web_file" ]; then
      fail "$name: the page published no $file"
    elif ! cmp -s "$native/$file" "$web_file"; then
      fail "$name: $file differs from the native program's"
      diff <(head -c 2000000 "$native/$file") <(head -c 2000000 "$web_file") | head -10 >&2 || true
    fi
  done
}

# One case: a name, the key script, the native options, the page's extra
# parameters and the text dumps to compare.
check_case() {
  local name=$1 keys=$2 native_options=$3 params=$4
  shift 4
  local query
  # An option is given once, as on the command line: the case's own clock, else noon.
  query="speed=max&trace=1&keys=$(url_quote "$keys")"
  [[ $params == *clock=* ]] || query="$query&clock=12:00:00"
  [ -z "$params" ] || query="$query&$params"
  # shellcheck disable=SC2086
  run_native "$work/$name/native" --keys "$keys" $native_options
  run_page "$work/$name/profile" "$work/$name/web" "$query"
  compare "$name" "$work/$name/native" "$work/$name/web" "$@"
}

every_effect="wait:1s"
for n in 1 2 3 4 5 6 7 8 9 10; do
  every_effect="$every_effect F$n wait:2s text:f$n.txt Esc wait:10f text:menu$n.txt"
done

check_case menu 'wait:1s text:menu.txt quit' '' '' menu.txt
check_case effects "$every_effect quit" '' '' \
  f1.txt f2.txt f3.txt f4.txt f5.txt f6.txt f7.txt f8.txt f9.txt f10.txt menu10.txt
check_case nested 'wait:1s F1 wait:1s F3 wait:1s F5 wait:1s F7 wait:1s F11 wait:10f text:inner.txt Enter wait:1s text:after.txt Esc wait:1s text:menu.txt quit' \
  '' '' inner.txt after.txt menu.txt
check_case one_effect 'wait:3s text:end.txt' '--effect F3' 'effect=F3' end.txt
check_case overrides 'wait:1s F9 wait:2s Esc wait:10f F11 wait:10f text:settings.txt Enter wait:10f quit' \
  '--delay 7 --color-interval 30 --color-speed 9' 'delay=7&color-interval=30&color-speed=9' settings.txt
check_case cycle 'wait:70s text:cycle.txt quit' '--cycle 0.5' 'cycle=0.5' cycle.txt
check_case clock 'F5 wait:3s text:clock.txt quit' '--clock 23:59:58.50' 'clock=23:59:58.50' clock.txt

# --- The settings screen saves; a second load of the page in the same
# profile shows the saved value (the native program reads its file again).
save_keys='wait:1s F11 wait:10f a "250" Enter wait:10f b "33" Enter wait:10f text:edited.txt Enter wait:10f quit'
reload_keys='wait:1s F11 wait:10f text:reloaded.txt Enter wait:10f quit'
run_native "$work/saved/native1" --keys "$save_keys"
run_page "$work/saved/profile" "$work/saved/web1" "speed=max&clock=12:00:00&trace=1&keys=$(url_quote "$save_keys")"
compare save "$work/saved/native1" "$work/saved/web1" edited.txt
mkdir -p "$work/saved/native2"
cp "$work/saved/native1/SAVEDELA.Y" "$work/saved/native2/SAVEDELA.Y"
run_native "$work/saved/native2" --keys "$reload_keys"
run_page "$work/saved/profile" "$work/saved/web2" "speed=max&clock=12:00:00&trace=1&keys=$(url_quote "$reload_keys")"
compare reload "$work/saved/native2" "$work/saved/web2" reloaded.txt
grep -q '^LoadSettings 250 20 33$' "$work/saved/web2/trace" ||
  fail "the second load did not read the saved settings: $(grep -m1 LoadSettings "$work/saved/web2/trace" || true)"
grep -q 'Delay Value is set to:  250 ' "$work/saved/web2/text-reloaded.txt" ||
  fail "the settings screen of the second load does not show the saved delay"
# A new profile starts from the shipped settings.
run_page "$work/saved/other-profile" "$work/saved/web3" "speed=max&clock=12:00:00&trace=1&keys=quit"
grep -q '^LoadSettings 1000 20 5$' "$work/saved/web3/trace" || fail "a new profile does not start from 1000,20,5"

# --- A trace past the page's bound (32 MiB; 200 s of F1 write 48 MB): the
# native trace's first whole lines, then one line that says the trace
# stopped, and the run goes on to its end.
long_keys='wait:200s text:after.txt quit'
run_native "$work/long_trace/native" --effect F1 --keys "$long_keys"
run_page "$work/long_trace/profile" "$work/long_trace/web" \
  "speed=max&clock=12:00:00&trace=1&effect=F1&keys=$(url_quote "$long_keys")"
kept=$(grep -v '^# trace stopped' "$work/long_trace/web/trace" | wc -c)
stop_line=$(tail -n 1 "$work/long_trace/web/trace")
[ "$(cat "$work/long_trace/web/exit")" = 0 ] ||
  fail "long trace: the page ended with '$(cat "$work/long_trace/web/exit")'"
[ "$stop_line" = "# trace stopped: $kept bytes kept, no more" ] || fail "long trace: the last line is '$stop_line'"
[ "$kept" -le $((32 << 20)) ] && [ "$kept" -gt $(((32 << 20) - 4096)) ] ||
  fail "long trace: $kept bytes kept, not up to 32 MiB"
cmp -s <(head -c "$kept" "$work/long_trace/native/trace") <(head -n -1 "$work/long_trace/web/trace") ||
  fail "long trace: the lines kept are not the native trace's first ones"
cmp -s "$work/long_trace/native/after.txt" "$work/long_trace/web/text-after.txt" ||
  fail "long trace: the run did not go on as the native one did (after.txt differs)"

# --- A key script of the page takes 1000 shot: and text: steps, not one more.
thousand=$(printf 'text:d.txt %.0s' $(seq 1000))
run_page "$work/dumps/profile" "$work/dumps/1000" "speed=max&keys=$(url_quote "$thousand")"
[ "$(cat "$work/dumps/1000/exit")" = 0 ] && [ -f "$work/dumps/1000/text-d.txt" ] ||
  fail "1000 text: steps: the page ended with '$(cat "$work/dumps/1000/exit")'"
run_page "$work/dumps/profile" "$work/dumps/1001" "speed=max&keys=$(url_quote "$thousand shot:e")"
[ "$(cat "$work/dumps/1001/exit")" = 2 ] &&
  grep -q '1001 shot: and text: steps; the page takes at most 1000' "$work/dumps/1001/dom.html" ||
  fail "1001 dump steps: the page ended with '$(cat "$work/dumps/1001/exit")', not its refusal"

# --- The same page from a web server (one that only serves files).
mkdir -p "$work/site"
cp "$page" "$work/site/glimpt10.html"
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/site" 0 >"$work/site.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  port=$(sed -n 's/^Serving HTTP on .* port \([0-9]*\).*/\1/p' "$work/site.log")
  [ -z "$port" ] || break
  sleep 0.1
done
if [ -z "$port" ]; then
  fail "the web server did not start: $(cat "$work/site.log")"
else
  page_url="http://127.0.0.1:$port/glimpt10.html"
  run_page "$work/served/profile" "$work/served/web" "speed=max&clock=12:00:00&trace=1&keys=$(url_quote 'wait:1s text:menu.txt quit')"
  compare served "$work/menu/native" "$work/served/web" menu.txt
  page_url=""
fi
kill "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true

# --- Parameters the page refuses: exit code 2, as on the command line.
for query in "effect=F11" "speed=0" "clock=25:00:00" "delay=0" "color-speed=480" "cycle=0" "keys=wait:xs"; do
  run_page "$work/bad/profile" "$work/bad/$query" "$query"
  [ "$(cat "$work/bad/$query/exit")" = 2 ] || fail "$query: the page ended with '$(cat "$work/bad/$query/exit")', not 2"
done

# --- A text dump that cannot be written: exit code 1, and the reason why.
run_page "$work/unwritable/profile" "$work/unwritable/web" "speed=max&keys=$(url_quote 'wait:1s text:nope/x.txt quit')"
[ "$(cat "$work/unwritable/web/exit")" = 1 ] || fail "text: into a missing folder: exit '$(cat "$work/unwritable/web/exit")'"
grep -q "cannot write nope/x.txt: No such file or directory" "$work/unwritable/web/dom.html" ||
  fail "text: into a missing folder: no reason given"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "web page (headless): all checks passed"

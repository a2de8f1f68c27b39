#!/usr/bin/env bash
# The program in a real xterm under Xvfb, started as a VT340 (-ti vt340,
# which draws sixel pictures): the picture is chosen by asking the
# terminal, not by name. An effect is shown as a sixel picture at 4:3,
# centred (pixel-sized stars and windows, which symbols could not draw),
# a key takes it back to the menu, and Enter ends the program with exit
# code 0 and the tty's modes as they were. The screenshots are of the
# whole screen (xwd -root), cut to the xterm's window.
# Usage: terminal_xterm_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export LC_ALL=C.UTF-8
for tool in Xvfb xterm xdotool xwd xwininfo /usr/bin/convert python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (install xvfb xterm xdotool x11-apps x11-utils imagemagick)"; exit 77; }
done

work=$(mktemp -d /tmp/glimpt-xterm-XXXXXX)
xvfb_pid=""
xterm_pid=""
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb

run="$work/run"
mkdir -p "$run"
printf '1000,20,5\r\n' >"$run/SAVEDELA.Y"
# xterm warns of a semicondensed font it lacks: harmless.
xterm -ti vt340 -geometry 100x36+0+0 -e sh -c \
  "cd '$run' && stty -g >modes-before; '$binary' --terminal 2>stderr.txt; echo \$? >exit; stty -g >modes-after; sleep 600" \
  2>"$work/xterm.log" &
xterm_pid=$!
window=$(timeout 20 xdotool search --sync --class xterm | tail -n 1) || true
[ -n "$window" ] || { cat "$work/xterm.log" >&2; echo "FAIL: no xterm window" >&2; exit 1; }
# Keys go through XTEST to the focused window (xterm ignores sent events).
xdotool windowfocus "$window" 2>/dev/null || true
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width/ {w=$NF} /Height/ {h=$NF} END {print w "x" h "+" x "+" y}')
read -r width height < <(echo "$geometry" | awk -Fx '{split($2, a, "+"); print $1, a[1]}')

# shot NAME: the xterm's window as raw RGB in NAME.rgb (and NAME.png).
shot() {
  xwd -root -silent | convert xwd:- -crop "$geometry" +repage "$work/$1.png"
  convert "$work/$1.png" -depth 8 "rgb:$work/$1.rgb"
}

# judge NAME: what the picture in a shot is, as "black_share box_aspect
# left_margin right_margin thin_features bright_pixels cyan_pixels".
judge() {
  python3 - "$work/$1.rgb" "$width" "$height" <<'PY'
import sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
px = open(path, "rb").read()
def black(x, y):
    i = (y * w + x) * 3
    return px[i] < 16 and px[i + 1] < 16 and px[i + 2] < 16
# The window's own edge (a line of its border) is left out.
rows = [y for y in range(2, h - 2) if sum(black(x, y) for x in range(w)) > w // 3]
columns = [x for x in range(2, w - 2) if sum(black(x, y) for y in range(h)) > h // 3]
count = sum(black(x, y) for y in range(h) for x in range(w))
if not rows or not columns:
    print(f"{count / (w * h):.3f} 0 0 0 0 0 0")
    sys.exit()
x0, x1, y0, y1 = columns[0], columns[-1], rows[0], rows[-1]
# Features one or two pixels wide between black pixels: a sixel picture
# shows single pixels; symbols draw nothing narrower than a third of a cell.
thin = bright = cyan = 0
for y in range(y0, y1 + 1):
    run = 0
    for x in range(x0, x1 + 1):
        if black(x, y):
            if 0 < run <= 2:
                thin += 1
            run = 0
        else:
            run += 1
            i = (y * w + x) * 3
            if px[i] > 180 and px[i + 1] > 180:
                bright += 1
            elif px[i] < 60 and px[i + 1] > 150 and px[i + 2] > 150:
                cyan += 1
print(f"{count / (w * h):.3f} {(x1 - x0 + 1) / (y1 - y0 + 1):.3f} {x0} {w - 1 - x1} {thin} {bright} {cyan}")
PY
}

wait_for_exit() {
  local tries=100
  while [ ! -s "$run/exit" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
}

sleep 2  # the menu
xdotool key F3
sleep 3
shot effect
read -r share aspect left right thin bright cyan < <(judge effect)
echo "effect: black share $share, aspect $aspect, margins $left/$right, thin features $thin, bright pixels $bright"
python3 -c "import sys; sys.exit(0 if abs($aspect - 4 / 3) < 0.05 else 1)" ||
  fail "the picture's aspect is $aspect, not 4:3"
[ $((left > right ? left - right : right - left)) -le 16 ] || fail "the picture is not centred (margins $left and $right)"
[ "$thin" -ge 200 ] || fail "no pixel-fine detail ($thin features): not a sixel picture"
[ "$bright" -ge 50 ] || fail "no moon, stars or windows in the picture"

# The menu: cyan text on black, none of the effect's white and yellow.
# Night Moon looks at the keys once a pass, which may take seconds.
menu_shown() {
  shot menu
  read -r share aspect left right thin bright cyan < <(judge menu)
  [ "$bright" -lt 20 ] && [ "$cyan" -ge 500 ]
}
xdotool key a
tries=20
until menu_shown || [ "$tries" -eq 0 ]; do
  sleep 0.5
  tries=$((tries - 1))
done
[ "$tries" -gt 0 ] || fail "a key did not bring the menu back ($bright bright, $cyan cyan pixels)"

xdotool key Return
wait_for_exit
if [ ! -s "$run/exit" ]; then
  fail "Enter at the menu did not end the program"
else
  [ "$(cat "$run/exit")" = 0 ] || fail "exit code $(cat "$run/exit"), expected 0"
  sleep 0.5
  cmp -s "$run/modes-before" "$run/modes-after" || fail "the tty's modes differ after the run"
  [ ! -s "$run/stderr.txt" ] || fail "standard error: $(head -c 300 "$run/stderr.txt")"
  shot after
  read -r share aspect left right thin bright cyan < <(judge after)
  python3 -c "import sys; sys.exit(0 if $share < 0.05 else 1)" ||
    fail "the picture stayed after the end (black share $share): the main screen was not given back"
fi

if [ "$failures" -gt 0 ]; then
  mkdir -p "${TMPDIR:-/tmp}/glimpt-xterm-failure"
  cp "$work"/*.png "${TMPDIR:-/tmp}/glimpt-xterm-failure/" 2>/dev/null || true
  echo "$failures failure(s); screenshots in ${TMPDIR:-/tmp}/glimpt-xterm-failure/" >&2
  exit 1
fi
echo "terminal in xterm: sixel chosen by asking, the effect at 4:3 centred, back to the menu, ended cleanly"

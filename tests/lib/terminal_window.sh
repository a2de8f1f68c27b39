# Sourced by the terminal window tests once their terminal (of X class
# $terminal_class) runs the program, started in $run with
#   stty -g >modes-before; glimpt10 --terminal 2>stderr.txt; echo $? >exit; stty -g >modes-after
# and the menu on its way: F3 must show Night Moon as a $picture_kind
# picture at 4:3, centred, with pixel-fine detail (which symbols could not
# draw); a key, the menu again; Enter, the end with exit code 0, the tty's
# modes as they were and the picture gone. Needs $work, $source_dir and
# fail(); the screenshots are of the whole screen (xwd -root), cut to the
# terminal's window, and judged by lib/terminal_picture.py.
window=$(timeout 20 xdotool search --sync --onlyvisible --class "$terminal_class" | tail -n 1) || true
[ -n "$window" ] || { cat "$work/terminal.log" >&2; echo "FAIL: no $terminal_class window" >&2; exit 1; }
# Keys go through XTEST to the focused window (terminals ignore sent events);
# the focus is given again before each key, as a loaded machine may map the
# window late.
press() {
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key "$1"
}
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width/ {w=$NF} /Height/ {h=$NF} END {print w "x" h "+" x "+" y}')
read -r width height < <(echo "$geometry" | awk -Fx '{split($2, a, "+"); print $1, a[1]}')

# shot NAME: the terminal's window as raw RGB in NAME.rgb (and NAME.png).
shot() {
  xwd -root -silent | convert xwd:- -crop "$geometry" +repage "$work/$1.png"
  convert "$work/$1.png" -depth 8 "rgb:$work/$1.rgb"
}

# judge NAME: what the picture in a shot is (see lib/terminal_picture.py).
judge() { python3 "$source_dir/tests/lib/terminal_picture.py" "$work/$1.rgb" "$width" "$height"; }

wait_for_exit() {
  local tries=200
  while [ ! -s "$run/exit" ] && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
}

# The menu: cyan text on black, none of the effect's white and yellow.
menu_shown() {
  shot menu
  read -r share aspect left right thin bright cyan < <(judge menu)
  [ "$bright" -lt 20 ] && [ "$cyan" -ge 500 ]
}
# poll TRIES TEST: TEST until it holds, every half second, TRIES times at most.
poll() {
  local tries=$1
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.5
  done
}
poll 40 menu_shown || fail "the menu did not come ($bright bright, $cyan cyan pixels)"
# The effect, once its picture has been drawn (on a loaded machine it takes a while).
effect_shown() {
  shot effect
  read -r share aspect left right thin bright cyan < <(judge effect)
  [ "$thin" -ge 200 ] && [ "$bright" -ge 50 ]
}
press F3
sleep 1
poll 30 effect_shown || true
echo "effect: black share $share, aspect $aspect, margins $left/$right, thin features $thin, bright pixels $bright"
python3 -c "import sys; sys.exit(0 if abs($aspect - 4 / 3) < 0.05 else 1)" ||
  fail "the picture's aspect is $aspect, not 4:3"
[ $((left > right ? left - right : right - left)) -le 16 ] || fail "the picture is not centred (margins $left and $right)"
[ "$thin" -ge 200 ] || fail "no pixel-fine detail ($thin features): not a $picture_kind picture"
[ "$bright" -ge 50 ] || fail "no moon, stars or windows in the picture"

# Night Moon looks at the keys once a pass, which may take seconds.
press a
poll 30 menu_shown || fail "a key did not bring the menu back ($bright bright, $cyan cyan pixels)"

press Return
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
  mkdir -p "${TMPDIR:-/tmp}/glimpt-$terminal_class-failure"
  cp "$work"/*.png "${TMPDIR:-/tmp}/glimpt-$terminal_class-failure/" 2>/dev/null || true
  echo "$failures failure(s); screenshots in ${TMPDIR:-/tmp}/glimpt-$terminal_class-failure/" >&2
  exit 1
fi
echo "terminal in $terminal_class: $picture_kind pictures chosen without being told, the effect at 4:3 centred, back to the menu, ended cleanly"

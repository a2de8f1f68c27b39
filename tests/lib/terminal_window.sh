# Sourced by the terminal window tests once their terminal (of X class
# $terminal_class) runs the program, started in $run with
#   stty -g >modes-before; glimpt10 --terminal 2>stderr.txt; echo $? >exit; stty -g >modes-after
# and the menu on its way: F3 must show Night Moon as a $picture_kind
# picture at 4:3, centred, with pixel-fine detail (which symbols could not
# draw); a key, the menu again; Enter, the end with exit code 0, the tty's
# modes as they were and the picture gone. Needs $work, $source_dir and
# fail(); the screenshots are of the whole screen (xwd -root), cut to the
# terminal's window, and judged by lib/terminal_picture.py.
window=$(timeout 20 xdotool search --sync --class "$terminal_class" | tail -n 1) || true
[ -n "$window" ] || { cat "$work/terminal.log" >&2; echo "FAIL: no $terminal_class window" >&2; exit 1; }
# Keys go through XTEST to the focused window (terminals ignore sent events).
xdotool windowfocus "$window" 2>/dev/null || true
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
[ "$thin" -ge 200 ] || fail "no pixel-fine detail ($thin features): not a $picture_kind picture"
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
  mkdir -p "${TMPDIR:-/tmp}/glimpt-$terminal_class-failure"
  cp "$work"/*.png "${TMPDIR:-/tmp}/glimpt-$terminal_class-failure/" 2>/dev/null || true
  echo "$failures failure(s); screenshots in ${TMPDIR:-/tmp}/glimpt-$terminal_class-failure/" >&2
  exit 1
fi
echo "terminal in $terminal_class: $picture_kind pictures chosen without being told, the effect at 4:3 centred, back to the menu, ended cleanly"

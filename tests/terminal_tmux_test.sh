#!/usr/bin/env bash
# The program in a real terminal (--terminal), tmux: the menu's text as
# the headless dump has it, F9 in 24-bit colour, a key back to the menu,
# the settings screen (F11) with the cursor where a number is typed and
# the new value saved in the current directory's settings file, a
# smaller terminal's notice and the menu again when it grows, Enter ending
# with exit code 0 and the terminal as it was; a suspension (Ctrl+Z) and
# SIGTERM in the middle of an effect giving the terminal back too. And
# --terminal without a terminal: a clear error, exit code 2. And tmux's
# lock screen (lock-command) running the effects in turn until a key.
# Usage: terminal_tmux_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export LC_ALL=C.UTF-8
for tool in tmux python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (install tmux python3)"; exit 77; }
done

work=$(mktemp -d /tmp/glimpt-tmux-XXXXXX)
socket="glimpt-test-$$"
tmux_() { tmux -L "$socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  [ -n "${inner:-}" ] && tmux -L "$inner" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

new_run_dir() {
  local dir="$work/$1"
  mkdir -p "$dir"
  printf '1000,20,5\r\n' >"$dir/SAVEDELA.Y"
  echo "$dir"
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false if it never does.
wait_for() {
  local tries=$(($1 * 10))
  shift
  while [ "$tries" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}
screen_has() { tmux_ capture-pane -p -t "$session" | grep -qF -- "$1"; }
screen_lacks() { ! screen_has "$1"; }
pane_state() { tmux_ display-message -p -t "$session" '#{alternate_on} #{cursor_flag}'; }
program_pid() { pgrep -P "$(tmux_ display-message -p -t "$session" '#{pane_pid}')" -f -- '--terminal' || true; }
exited() { [ -s "$run/exit" ]; }

# start NAME ARGS...: the program in a tmux session of its own (120 x 40),
# between two readings of the tty's modes; its exit code goes to exit.
start() {
  session=$1
  shift
  run=$(new_run_dir "$session")
  tmux_ -f /dev/null new-session -d -s "$session" -x 120 -y 40 -e TERM=tmux-256color -e COLORTERM=truecolor \
    "cd '$run' && stty -g >modes-before; '$binary' --terminal $* 2>stderr.txt; echo \$? >exit; stty -g >modes-after; sleep 600"
}

# given_back WHAT: the program has ended with code 0 and the terminal is as it was.
given_back() {
  local what=$1
  wait_for 10 exited || { fail "$what: the program did not end"; return; }
  [ "$(cat "$run/exit")" = 0 ] || fail "$what: exit code $(cat "$run/exit"), expected 0"
  [ "$(pane_state)" = "0 1" ] || fail "$what: alternate screen and cursor are '$(pane_state)', expected '0 1' (left, shown)"
  cmp -s "$run/modes-before" "$run/modes-after" || fail "$what: the tty's modes differ after the run"
  [ ! -s "$run/stderr.txt" ] || fail "$what: standard error: $(head -c 300 "$run/stderr.txt")"
}

# menu_matches [loud]: the pane shows the headless dump's menu, centred (loud: says where not).
# The 80 x 25 screen centred in 120 x 40: rows 8 to 32, columns 21 to 100.
menu_matches() {
  tmux_ capture-pane -p -N -t "$session" >"$work/menu-terminal.txt"
  python3 - "$work/menu-terminal.txt" "$headless/menu.txt" "${1:-quiet}" <<'PY'
import sys
loud = sys.argv[3] == "loud"
shown = open(sys.argv[1], encoding="utf-8").read().split("\n")
dump = open(sys.argv[2], encoding="utf-8").read().split("\n")[:25]
inner = [line[20:100].rstrip() for line in shown[7:32]]
expected = [line.rstrip() for line in dump]
if inner != expected:
    for i, (a, b) in enumerate(zip(inner, expected)):
        if a != b:
            if loud:
                print(f"row {i + 1}: terminal {a!r}\n        dump     {b!r}", file=sys.stderr)
    sys.exit(1)
if any(line.strip() for line in shown[:7] + shown[32:40]) or any(line[:20].strip() or line[100:].strip() for line in shown[7:32]):
    if loud:
        print("something outside the centred screen", file=sys.stderr)
    sys.exit(1)
PY
}

# --- Without a terminal ---
code=0
"$binary" --terminal </dev/null >"$work/no-tty.out" 2>"$work/no-tty.err" || code=$?
[ "$code" -eq 2 ] || fail "--terminal without a terminal: exit code $code, expected 2"
grep -q "must be a terminal" "$work/no-tty.err" || fail "--terminal without a terminal said: $(cat "$work/no-tty.err")"

# --- The menu as the headless dump has it ---
headless=$(new_run_dir headless)
(cd "$headless" && "$binary" --headless --keys 'wait:5f text:menu.txt quit') || fail "headless run failed"

start menu
if ! wait_for 10 screen_has "Glimpt 10 Screen Saver Program"; then
  fail "no menu in the terminal"
  tmux_ capture-pane -p -t "$session" >&2
else
  [ "$(pane_state)" = "1 0" ] || fail "menu: alternate screen and cursor are '$(pane_state)', expected '1 0'"
  # The title may show before the rest of the first frame has arrived:
  # compared until it matches, and shown where it does not.
  if ! wait_for 10 menu_matches; then
    menu_matches loud || true
    fail "the menu in the terminal differs from the headless dump"
  fi

  # F9: 16 Color Prism as pictures in 24-bit colour.
  tmux_ send-keys -t "$session" F9
  wait_for 5 screen_lacks "Glimpt 10 Screen Saver Program" || fail "F9 did not leave the menu"
  sleep 1
  colours=$(tmux_ capture-pane -p -e -t "$session" | grep -o '[34]8;2;[0-9]*;[0-9]*;[0-9]*' | sort -u | wc -l)
  [ "$colours" -ge 8 ] || fail "F9 shows $colours 24-bit colours, expected many"

  # A key back to the menu.
  tmux_ send-keys -t "$session" a
  wait_for 5 screen_has "Glimpt 10 Screen Saver Program" || fail "a key did not end F9"

  # F11: the settings screen; a number typed shows the cursor after it.
  tmux_ send-keys -t "$session" F11
  wait_for 5 screen_has "Delay, Color Speed, Interval Selector" || fail "F11 did not open the settings screen"
  tmux_ send-keys -t "$session" a 4 2
  wait_for 5 screen_has "Enter New Delay Value: ? 42" || fail "the typed number is not shown"
  wait_for 3 sh -c "tmux -L '$socket' capture-pane -p -e -t '$session' | grep -q '? 42.*\[4m'" ||
    fail "no underline cursor after the typed number"
  tmux_ send-keys -t "$session" Enter
  wait_for 5 screen_has "Current Delay Value is set to:  42" || fail "the new Delay is not shown"
  tmux_ send-keys -t "$session" Enter
  wait_for 5 screen_has "Glimpt 10 Screen Saver Program" || fail "Enter on the settings screen did not return to the menu"

  # Too small: a notice, and the menu again once the terminal is large enough.
  tmux_ resize-window -t "$session" -x 60 -y 20
  wait_for 5 screen_has "needs a terminal of at least" || fail "no notice in a 60 x 20 terminal"
  tmux_ resize-window -t "$session" -x 100 -y 30
  wait_for 5 screen_has "Glimpt 10 Screen Saver Program" || fail "no menu once the terminal grew"

  # Enter: the end, with the terminal given back.
  tmux_ send-keys -t "$session" Enter
  given_back "Enter at the menu"
  [ "$(od -An -c "$run/SAVEDELA.Y")" = "$(printf '42,20,5\r\n' | od -An -c)" ] ||
    fail "the settings file does not hold the new Delay: $(od -An -c "$run/SAVEDELA.Y")"
fi

# --- A suspension (Ctrl+Z, then fg) and SIGTERM in the middle of an effect ---
# From an interactive shell, which has job control: a program without one
# is not stopped by SIGTSTP.
session=effect
run=$(new_run_dir "$session")
tmux_ -f /dev/null new-session -d -s "$session" -x 120 -y 40 -e TERM=tmux-256color -e COLORTERM=truecolor \
  "cd '$run' && exec bash --norc --noprofile -i"
# (bash goes on with a command list when a job in it stops: the exit code
# is asked for once the program has ended.)
tmux_ send-keys -t "$session" "stty -g >modes-before; '$binary' --terminal 2>stderr.txt" Enter
wait_for 10 screen_has "Glimpt 10 Screen Saver Program" || fail "effect run: no menu"
tmux_ send-keys -t "$session" F3
wait_for 5 screen_lacks "Glimpt 10 Screen Saver Program" || fail "F3 did not start"
tmux_ send-keys -t "$session" C-z
wait_for 5 screen_has "Stopped" || fail "Ctrl+Z did not suspend the program"
[ "$(pane_state)" = "0 1" ] || fail "suspended: alternate screen and cursor are '$(pane_state)', expected '0 1'"
cmp -s "$run/modes-before" <(tmux_ send-keys -t "$session" "stty -g >modes-suspended" Enter; sleep 0.5; cat "$run/modes-suspended") ||
  fail "suspended: the tty's modes are not the shell's"
tmux_ send-keys -t "$session" "fg" Enter
wait_for 5 sh -c "[ \"\$(tmux -L '$socket' display-message -p -t '$session' '#{alternate_on} #{cursor_flag}')\" = '1 0' ]" ||
  fail "after fg: the program did not take the terminal again"
pid=$(program_pid)
if [ -z "$pid" ]; then
  fail "effect run: no program to signal"
else
  sleep 0.5
  kill -TERM "$pid"
  wait_for 10 sh -c "! kill -0 $pid 2>/dev/null" || fail "SIGTERM did not end the program"
  tmux_ send-keys -t "$session" "echo \$? >exit; stty -g >modes-after" Enter
  given_back "SIGTERM in an effect"
fi

# --- tmux's lock screen: a client attached from another tmux, locked ---
# (docs/terminal.md's lock-command; the outer tmux is the client's terminal.)
run=$(new_run_dir lock)
inner="glimpt-test-inner-$$"
tmux -L "$inner" -f /dev/null new-session -d -s work -x 100 -y 30 "sleep 600"
tmux -L "$inner" set -g lock-command "cd '$run' && '$binary' --terminal --cycle 1 2>stderr.txt; echo \$? >exit"
session=lock
tmux_ -f /dev/null new-session -d -s "$session" -x 110 -y 35 -e TERM=tmux-256color -e COLORTERM=truecolor \
  "env -u TMUX tmux -L '$inner' attach -t work"
sleep 1
tmux -L "$inner" lock-client
wait_for 5 sh -c "tmux -L '$socket' capture-pane -p -e -t '$session' | grep -q '48;2;'" ||
  fail "the locked client shows no effect"
tmux_ send-keys -t "$session" a
wait_for 10 exited || fail "a key did not end the lock screen's program"
[ "$(cat "$run/exit" 2>/dev/null)" = 0 ] || fail "the lock screen's program ended with $(cat "$run/exit" 2>/dev/null)"
[ ! -s "$run/stderr.txt" ] || fail "the lock screen's program said: $(head -c 300 "$run/stderr.txt")"
wait_for 5 sh -c "tmux -L '$inner' list-clients | grep -q attached" || fail "the client is not back after the lock"
tmux -L "$inner" kill-server 2>/dev/null || true

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "terminal in tmux: menu, F9, F11, notice, suspension, SIGTERM, Enter and the lock screen all as expected"

#!/usr/bin/env bash
# The program under the real xscreensaver, as a user sets it up: a staged
# install, a throw-away HOME whose ~/.xscreensaver lists "Glimpt 10" with no
# settings file anywhere but the installed one, two X screens, the shortest
# "Cycle After" and turns of 3 s. Over a few restarts the screens show the
# effects by the clock (each restart goes on where the turns stand, screen 1
# a turn ahead), never the menu; -deactivate leaves no process and nothing
# amiss in xscreensaver's log. xscreensaver refuses to run as root: as root
# the test runs it as the user nobody.
# Usage: xscreensaver_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
build_dir=$(dirname "$binary")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
unset XSCREENSAVER_WINDOW XDG_CONFIG_HOME

for tool in xscreensaver xscreensaver-command; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is missing (apt-get install xscreensaver xscreensaver-data)"; exit 77; }
done
for tool in Xvfb xwd /usr/bin/convert setpriv python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (install xvfb x11-apps imagemagick)" >&2; exit 1; }
done

# Real time: 3 s turns, xscreensaver's shortest cycle, this long active.
turn_seconds=3
cycle=0:00:10
active_seconds=${ACTIVE_SECONDS:-34}

work=$(mktemp -d /tmp/glimpt-xscreensaver-XXXXXX)
chmod 755 "$work"
xvfb_pid=""
daemon_pid=""
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The ordinary user that runs xscreensaver: ourselves, or nobody when we are root.
if [ "$(id -u)" -eq 0 ]; then
  user_id=65534
  group_id=$(getent passwd 65534 | cut -d: -f4)
  [ -n "$group_id" ] || { echo "FAIL: there is no user 65534 (nobody) to run xscreensaver as" >&2; exit 1; }
  user_command=(setpriv --reuid="$user_id" --regid="$group_id" --clear-groups)
else
  user_id=$(id -u)
  user_command=()
fi
as_user() { "${user_command[@]}" "$@"; }
home="$work/home"
mkdir -p "$home"
[ "$(id -u)" -eq 0 ] && chown "$user_id:$group_id" "$home"

cleanup() {
  if [ -n "$daemon_pid" ] && kill -0 "$daemon_pid" 2>/dev/null; then
    as_user env HOME="$home" xscreensaver-command -exit >/dev/null 2>&1 || true
    sleep 0.5
    kill "$daemon_pid" 2>/dev/null || true
    wait "$daemon_pid" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# --- The staged install; the shipped settings changed, to see which file saver mode read ---
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
printf '900,20,5\r\n' >"$prefix/share/glimpt10/SAVEDELA.Y"

# --- Two X screens of 640 x 480, and the user's xscreensaver settings ---
. "$(dirname "$0")/lib/xvfb.sh"
XVFB_SCREEN=640x480x24 XVFB_SECOND_SCREEN=640x480x24 start_xvfb
# $$ is the program's own process id: xscreensaver runs each line with sh, which execs it.
cat >"$home/.xscreensaver" <<EOF
timeout: 0:01:00
cycle: $cycle
lock: False
splash: False
fade: False
unfade: False
dpmsEnabled: False
mode: one
selected: 0
programs: "Glimpt 10" glimpt10 --root --cycle 0.05 --trace $home/trace.\$\$ \\n\\
EOF
[ "$(id -u)" -eq 0 ] && chown "$user_id:$group_id" "$home/.xscreensaver"

# Under AddressSanitizer the X11 path leaks 1 KiB inside libdbus (the user reads the copy).
cp "$source_dir/tests/lsan.supp" "$work/lsan.supp"
lsan="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
# Started in HOME, as a session starts it: no settings file in sight but the installed one.
(cd "$home" && exec "${user_command[@]}" env HOME="$home" PATH="$prefix/bin:$PATH" LSAN_OPTIONS="$lsan" DISPLAY="$DISPLAY" \
  xscreensaver --no-splash --verbose --log "$home/xscreensaver.log" >"$work/daemon.out" 2>&1) &
daemon_pid=$!
ready=""
# Up to 30 s: on a loaded machine (a CI run of all the tests at once) the
# daemon has been seen to need more than 10 s before it answers.
for _ in $(seq 150); do
  if as_user env HOME="$home" xscreensaver-command -version >/dev/null 2>&1; then
    ready=yes
    break
  fi
  sleep 0.2
done
[ -n "$ready" ] || { cat "$work/daemon.out" "$home/xscreensaver.log" >&2 2>/dev/null; echo "FAIL: xscreensaver did not start" >&2; exit 1; }

# --- Active for a while: root-window screenshots of both screens as it goes ---
as_user env HOME="$home" xscreensaver-command -activate >/dev/null
start=$(date +%s)
shots=0
while [ $(($(date +%s) - start)) -lt "$active_seconds" ]; do
  for screen in 0 1; do
    xwd -silent -root -display "$DISPLAY.$screen" -out "$work/shot-$shots-$screen.xwd" 2>/dev/null || true
  done
  shots=$((shots + 1))
  sleep 0.4
done
# This test's programs only: other runs of it may share the machine and the user.
glimpt_pids() { pgrep -u "$user_id" -f -- "glimpt10 .*--trace $home/trace\\." || true; }
[ -n "$(glimpt_pids)" ] || fail "no glimpt10 runs while the saver is active"
deactivated=$(date +%s)
as_user env HOME="$home" xscreensaver-command -deactivate >/dev/null
left=""
for _ in $(seq 40); do
  left=$(glimpt_pids)
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "glimpt10 still runs after -deactivate: $left"
sleep 0.5

# --- xscreensaver's log: every program ended with status 0, nothing amiss ---
# (Its own helpers fail here, with no system bus and a user that cannot log
# in; its verbose log calls every exit "abnormal", and only a status other
# than 0 makes it report a program as crashed.)
log="$home/xscreensaver.log"
[ -s "$log" ] || { cat "$work/daemon.out" >&2; echo "FAIL: xscreensaver wrote no log" >&2; exit 1; }
if grep -n -i -E 'crash|status [1-9]|X Error|BadWindow|BadDrawable|glimpt10:|core dumped|terminated' "$log" |
  grep -v -E 'xscreensaver-(auth|systemd)|xscreensaver-gfx exited with SIGTERM|glimpt10: made [^ ]* from the shipped settings' >"$work/log-errors.txt"; then
  fail "xscreensaver's log: $(head -c 600 "$work/log-errors.txt")"
fi
# The first start gave the user the shipped settings, once.
cmp -s "$home/.config/glimpt10/SAVEDELA.Y" "$prefix/share/glimpt10/SAVEDELA.Y" ||
  fail "the user was not given the shipped settings in ~/.config/glimpt10"
ended=$(grep -c -E 'child pid [0-9]+ \(glimpt10\) exited .*status 0' "$log" || true)
[ "$ended" -ge 4 ] || fail "xscreensaver's log shows $ended programs ending with status 0, not the 4 or more of the restarts"

# --- The turns, from xscreensaver's log (when each program started, on which
# screen) and the program's traces (which effects it ran, what it loaded) ---
python3 - "$log" "$home" "$turn_seconds" "$deactivated" >"$work/turns.txt" 2>&1 <<'EOF' || fail "the turns: $(cat "$work/turns.txt")"
import datetime, os, re, sys, time

log, home, turn, deactivated = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
starts = []  # (start time, screen, pid)
today = datetime.date.today()
for line in open(log, errors="replace"):
    m = re.search(r"(\d\d):(\d\d):(\d\d): (\d+): forked \"glimpt10 .* in pid (\d+)", line)
    if m:
        h, mi, s, screen, pid = map(int, m.groups())
        t = time.mktime(datetime.datetime.combine(today, datetime.time(h, mi, s)).timetuple())
        starts.append((t, screen, pid))
problems = []
by_screen = {0: [], 1: []}
for t, screen, pid in starts:
    path = os.path.join(home, "trace.%d" % pid)
    if not os.path.exists(path):
        # Started as the saver was being stopped: ended before it began its trace.
        if t >= deactivated - 2:
            continue
        problems.append("no trace of pid %d" % pid)
        continue
    lines = open(path, errors="replace").read().splitlines()
    begun = [l.split()[1] for l in lines if l.startswith("Handler ") and l.endswith(" begin")]
    if not begun:
        continue  # ended before its first effect began
    if any("Glimpt 10 Screen Saver Program" in l for l in lines):
        problems.append("pid %d drew the menu" % pid)
    if lines[0] != "LoadSettings 900 20 5":
        problems.append("pid %d did not start with the installed settings: %s" % (pid, lines[0]))
    # The first effect is the one whose turn it was at the start (the log has
    # whole seconds; the program takes its time a moment later), plus the screen.
    expected = {"F%d" % ((int(t + d) // turn + screen) % 10 + 1) for d in (0, 1, 2)}
    if begun[0] not in expected:
        problems.append("pid %d on screen %d began with %s at %s, not one of %s"
                        % (pid, screen, begun[0], time.strftime("%H:%M:%S", time.localtime(t)), sorted(expected)))
    by_screen.setdefault(screen, []).append((t, pid, begun))
    print("screen %d pid %d from %s: %s" % (screen, pid, time.strftime("%H:%M:%S", time.localtime(t)), " ".join(begun)))
for screen in (0, 1):
    runs = by_screen.get(screen, [])
    if len(runs) < 3:
        problems.append("screen %d: %d programs started, not the 3 or more of two restarts" % (screen, len(runs)))
    shown = {key for _, _, begun in runs for key in begun}
    if len(shown) < 6:
        problems.append("screen %d showed only %s" % (screen, sorted(shown)))
if problems:
    print("\n".join(problems))
    sys.exit(1)
EOF
cat "$work/turns.txt"

# --- The screenshots: never the menu (cyan text on black, where the menu's
# box stands); the two screens differ; the pictures change ---
menus=0
same=0
pictures=0
for ((i = 0; i < shots; i++)); do
  for screen in 0 1; do
    f="$work/shot-$i-$screen.xwd"
    [ -s "$f" ] || continue
    /usr/bin/convert "$f" "$work/shot-$i-$screen.png" 2>/dev/null || continue
    colours=$(/usr/bin/convert "$work/shot-$i-$screen.png" -format '%k' info:)
    if [ "$colours" -eq 2 ]; then
      # The menu's box spans about 450 x 410 of the 640 x 480 picture.
      cyan_box=$(/usr/bin/convert "$work/shot-$i-$screen.png" -fill black +opaque '#00AAAA' -format '%@' info: \
        2>/dev/null || true)
      width=0
      height=0
      if [[ "$cyan_box" =~ ^([0-9]+)x([0-9]+) ]]; then
        width=${BASH_REMATCH[1]}
        height=${BASH_REMATCH[2]}
      fi
      if [ "$width" -gt 400 ] && [ "$height" -gt 350 ]; then
        menus=$((menus + 1))
        cp "$work/shot-$i-$screen.png" "$work/menu-seen.png"
      fi
    fi
  done
  [ -s "$work/shot-$i-0.png" ] && /usr/bin/convert "$work/shot-$i-0.png" -format '%#\n' info: >>"$work/signatures-0.txt"
  if [ -s "$work/shot-$i-0.png" ] && [ -s "$work/shot-$i-1.png" ]; then
    pictures=$((pictures + 1))
    difference=$(/usr/bin/compare -metric AE "$work/shot-$i-0.png" "$work/shot-$i-1.png" null: 2>&1 || true)
    [ "${difference%% *}" = 0 ] && same=$((same + 1))
  fi
  rm -f "$work/shot-$i-0.xwd" "$work/shot-$i-1.xwd"
done
distinct=$(sort -u "$work/signatures-0.txt" 2>/dev/null | wc -l)
echo "$pictures moments on two screens, $menus with the menu, $same with the same picture on both, $distinct different pictures on screen 0"
[ "$distinct" -ge $((pictures / 2)) ] || fail "screen 0 showed only $distinct different pictures in $pictures screenshots"
[ "$pictures" -ge 20 ] || fail "only $pictures pairs of screenshots"
[ "$menus" -eq 0 ] || fail "the menu showed in $menus screenshots"
# The two screens show different effects; they are alike only while both are black (a restart).
[ "$same" -le $((pictures / 4)) ] || fail "the two screens showed the same picture at $same of $pictures moments"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all xscreensaver checks passed"

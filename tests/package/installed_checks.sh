#!/bin/sh
# What an installed glimpt10 package must give, checked inside the root it
# was installed into (or, with ROOT set, in a root beside the host's own
# files). Run as root; the program itself runs as an ordinary user (nobody)
# from an empty home directory. POSIX sh: the root has no bash of its own
# to rely on.
set -eu
R=${ROOT:-}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
out=$(mktemp -d)

# The program and its version, the package's upstream version.
package_version=$(dpkg-query ${R:+--admindir="$R/var/lib/dpkg"} -W -f='${Version}' glimpt10)
version=$("$R/usr/bin/glimpt10" --version) || fail "glimpt10 --version exited with $?"
case "$version" in
  *" ${package_version%-*}") echo "ok: glimpt10 --version: $version" ;;
  *) fail "glimpt10 --version printed '$version'" ;;
esac

# The manual renders, without warnings, with its name line.
if MANWIDTH=80 man --warnings -P cat -l "$R/usr/share/man/man6/glimpt10.6.gz" >"$out/man.txt" 2>"$out/man-warnings.txt"; then
  grep -q 'glimpt10 - ten animated screen-saver effects' "$out/man.txt" || fail "the manual has no NAME line"
  [ ! -s "$out/man-warnings.txt" ] || fail "the manual has warnings: $(head -c 300 "$out/man-warnings.txt")"
  echo "ok: man -l renders $(wc -l <"$out/man.txt") lines"
else
  fail "man -l failed: $(head -c 300 "$out/man-warnings.txt")"
fi

# xscreensaver's description of the program, which xscreensaver runs by
# its name from PATH, drawing into the root window it gives.
xml=$R/usr/share/xscreensaver/config/glimpt10.xml
if [ -f "$xml" ]; then
  grep -q '<screensaver name="glimpt10"' "$xml" || fail "$xml does not describe glimpt10"
  grep -q '<command arg="--root"/>' "$xml" || fail "$xml does not pass --root"
  [ -x "$R/usr/bin/glimpt10" ] || fail "the program it names is not in /usr/bin"
  [ -f "$R/usr/share/glimpt10/SAVEDELA.Y" ] || fail "the shipped settings are missing"
  echo "ok: $xml"
else
  fail "$xml is not installed"
fi

# The program as a user types it in a terminal, from an empty home: the
# shipped settings are copied into the user's folder and used.
home=$out/home
mkdir "$home"
chown nobody:nogroup "$home" "$out"
as_user() {
  (cd "$home" && env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$R/usr/bin/glimpt10" "$@")
}
if as_user --headless --keys "F9 wait:1s quit" >"$out/run.txt" 2>&1; then
  echo "ok: glimpt10 --headless --keys 'F9 wait:1s quit' exited with 0 in an empty HOME"
else
  fail "glimpt10 --headless --keys 'F9 wait:1s quit' exited with $?: $(head -c 300 "$out/run.txt")"
fi
cmp -s "$home/.config/glimpt10/SAVEDELA.Y" "$R/usr/share/glimpt10/SAVEDELA.Y" ||
  fail "the user was not given the shipped settings in ~/.config/glimpt10"
grep -q "made $home/.config/glimpt10/SAVEDELA.Y" "$out/run.txt" || fail "the copy was not said: $(head -c 300 "$out/run.txt")"
# Again with the settings now in place, and the menu it shows; said no more.
if as_user --headless --keys "wait:5f text:$out/menu.txt quit" >"$out/run.txt" 2>&1; then
  echo "ok: glimpt10 --headless shows the menu and exits with 0"
else
  fail "glimpt10 --headless exited with $?: $(head -c 300 "$out/run.txt")"
fi
grep -q 'Glimpt 10 Screen Saver Program' "$out/menu.txt" 2>/dev/null || fail "the menu was not shown"
[ ! -s "$out/run.txt" ] || fail "the second run said: $(head -c 300 "$out/run.txt")"
# A SAVEDELA.Y in the current directory is the one read (a bad one, so the
# failure shows which was read).
printf 'x\r\n' >"$home/SAVEDELA.Y"
chown nobody:nogroup "$home/SAVEDELA.Y"
if as_user --headless --keys quit >"$out/run.txt" 2>&1; then
  fail "a bad SAVEDELA.Y in the current directory was not read"
fi
rm -f "$home/SAVEDELA.Y"
# An explicit empty --settings-dir is the current directory only: the failure.
if as_user --settings-dir "" --headless --keys quit >"$out/run.txt" 2>&1; then
  fail "--settings-dir '' found a settings file"
fi
grep -q 'File not found' "$out/run.txt" || fail "--settings-dir '' said: $(head -c 300 "$out/run.txt")"

rm -rf "$out"
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the installed package failed" >&2
  exit 1
fi
echo "all checks of the installed package passed"

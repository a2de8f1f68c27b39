#!/usr/bin/env bash
# `cmake --install` of the build beside the binary into a staging folder:
# every file in its place, the installed paths filled in for the prefix of
# the install (not of the build), the desktop entries, xscreensaver's
# description and the metainfo valid, the manual clean, and the installed
# program giving a user with no settings a file of the user's own.
# Usage: install_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
build_dir=$(dirname "$binary")
source_dir=$(realpath "$2")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy

work=$(mktemp -d /tmp/glimpt-install-XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix=/opt/glimpt-test
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
root="$work/stage$prefix"

for f in bin/glimpt10 share/man/man6/glimpt10.6 share/glimpt10/SAVEDELA.Y share/applications/glimpt10.desktop \
  share/applications/screensavers/glimpt10.desktop share/xscreensaver/config/glimpt10.xml \
  share/metainfo/org.glimpt10.glimpt10.metainfo.xml share/icons/hicolor/128x128/apps/glimpt10.png; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done

# The installed paths are those of this install's prefix.
if grep -rn '@[A-Z_]*@' "$root/share" >"$work/unfilled.txt"; then
  fail "placeholders left: $(head -c 300 "$work/unfilled.txt")"
fi
grep -qx "Exec=$prefix/bin/glimpt10" "$root/share/applications/glimpt10.desktop" ||
  fail "the menu entry starts '$(grep '^Exec=' "$root/share/applications/glimpt10.desktop")'"
grep -qx "Exec=$prefix/bin/glimpt10 --root" "$root/share/applications/screensavers/glimpt10.desktop" ||
  fail "the screen-saver entry starts '$(grep '^Exec=' "$root/share/applications/screensavers/glimpt10.desktop")'"
# xscreensaver's description leaves the settings to saver mode (the user's, else the shipped ones).
grep -q -- '--settings-dir' "$root/share/xscreensaver/config/glimpt10.xml" &&
  fail "xscreensaver's description ties the program to one settings folder"
# Its dialog: the stock "Show frame rate" box, and a Delay that is a choice, not a slider of 1 to 30000.
grep -q '<boolean id="showfps" _label="Show frame rate" arg-set="--fps"/>' "$root/share/xscreensaver/config/glimpt10.xml" ||
  fail "xscreensaver's description has no \"Show frame rate\" box"
grep -q '<select id="delay">' "$root/share/xscreensaver/config/glimpt10.xml" ||
  fail "xscreensaver's description offers Delay other than as a choice"

# Valid as their formats say (the validators are optional on a build machine).
if command -v desktop-file-validate >/dev/null; then
  for f in share/applications/glimpt10.desktop share/applications/screensavers/glimpt10.desktop; do
    desktop-file-validate "$root/$f" >"$work/validate.txt" 2>&1 || fail "$f: $(cat "$work/validate.txt")"
  done
else
  echo "note: desktop-file-validate is missing (desktop-file-utils); desktop entries not validated"
fi
xmllint --noout "$root/share/xscreensaver/config/glimpt10.xml" 2>"$work/xml.txt" || fail "glimpt10.xml: $(cat "$work/xml.txt")"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/org.glimpt10.glimpt10.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
    fail "the metainfo does not validate: $(cat "$work/appstream.txt")"
else
  echo "note: appstreamcli is missing (appstream); the metainfo not validated"
fi
# The manual renders without warnings, and names every option --help lists.
MANWIDTH=80 man --warnings -l "$root/share/man/man6/glimpt10.6" >"$work/man.txt" 2>"$work/man-warnings.txt" ||
  fail "man failed"
[ ! -s "$work/man-warnings.txt" ] || fail "the manual has warnings: $(head -c 300 "$work/man-warnings.txt")"
for option in $("$binary" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" "$work/man.txt" || fail "the manual does not mention $option"
done
# The icon is a square PNG.
file "$root/share/icons/hicolor/128x128/apps/glimpt10.png" | grep -q 'PNG image data, 128 x 128' ||
  fail "the icon is not a 128 x 128 PNG"

# The installed program, started where there is no settings file (as from
# the desktop menu), copies the shipped settings into the user's folder
# once, saves there, and keeps them after that.
mkdir -p "$work/home" "$work/empty"
run_installed() {
  (cd "$work/empty" && HOME="$1" XDG_CONFIG_HOME="" "$root/bin/glimpt10" "${@:2}")
}
run_installed "$work/home" --headless --keys 'F11 wait:10f a "42" Enter wait:5f Enter wait:5f quit' 2>"$work/first.txt" ||
  fail "the first run exited with $?: $(head -c 300 "$work/first.txt")"
grep -q "made $work/home/.config/glimpt10/SAVEDELA.Y from the shipped settings" "$work/first.txt" ||
  fail "the first run did not say it made the user's settings: $(head -c 300 "$work/first.txt")"
[ "$(cat "$work/home/.config/glimpt10/SAVEDELA.Y" 2>/dev/null)" = $'42,20,5\r' ] ||
  fail "the settings screen did not save into ~/.config/glimpt10"
run_installed "$work/home" --headless --keys 'F11 wait:10f Enter wait:5f quit' ||
  fail "the second run exited with $?"
[ "$(cat "$work/home/.config/glimpt10/SAVEDELA.Y" 2>/dev/null)" = $'42,20,5\r' ] ||
  fail "the second run did not keep the user's settings"
cmp -s "$root/share/glimpt10/SAVEDELA.Y" "$source_dir/SAVEDELA.Y" || fail "the shipped settings changed"
# Screen savers start one program per screen at once: every first start finds a whole settings file.
mkdir -p "$work/home2"
pids=()
for n in 1 2 3 4 5 6 7 8; do
  run_installed "$work/home2" --headless --keys quit >"$work/race$n.out" 2>&1 &
  pids+=($!)
done
for n in 1 2 3 4 5 6 7 8; do
  wait "${pids[$((n - 1))]}" || fail "program $n of 8 started at once exited with $?: $(head -c 300 "$work/race$n.out")"
done
cmp -s "$work/home2/.config/glimpt10/SAVEDELA.Y" "$source_dir/SAVEDELA.Y" ||
  fail "programs started at once left '$(cat "$work/home2/.config/glimpt10/SAVEDELA.Y" 2>/dev/null)'"
[ "$(ls -A "$work/home2/.config/glimpt10")" = SAVEDELA.Y ] ||
  fail "programs started at once left $(ls -A "$work/home2/.config/glimpt10" | tr '\n' ' ')"
# Without an installed copy and without a file anywhere: the failure, and how to go on.
if (cd "$work/empty" && HOME="$work/home3" XDG_CONFIG_HOME="" "$binary" --headless --keys quit) 2>"$work/none.txt"; then
  fail "a run with no settings anywhere succeeded"
fi
sed -n 3p "$work/none.txt" | grep -q -- '--settings-dir DIR' ||
  fail "the failure does not say how to go on: $(head -c 300 "$work/none.txt")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all install checks passed"

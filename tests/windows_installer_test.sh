#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts the programs, the
# README and the licences in Program Files and the saver in the system
# folder, and leaves the current saver alone unless asked (/CURRENT, twice);
# the uninstaller takes all of it away again and puts back the saver chosen
# before, with its on/off setting; the Start menu entry's settings
# folder (%APPDATA%\Glimpt10) is seeded. The zip holds the two programs,
# SAVEDELA.Y, the README and the licences. Skipped (exit 77) without Wine, mingw-w64 or NSIS.
# Usage: windows_installer_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
for tool in wine x86_64-w64-mingw32-g++-posix makensis zip unzip; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
win_dir=$(dirname "$binary")/win  # built by tests/windows_build.sh
installer=$(ls "$win_dir"/glimpt10-*-setup.exe 2>/dev/null | head -n 1)
zip_file=$(ls "$win_dir"/glimpt10-*-windows.zip 2>/dev/null | head -n 1)
[ -n "$installer" ] && [ -n "$zip_file" ] || { echo "FAIL: no installer or zip in $win_dir" >&2; exit 1; }

export WINEPREFIX=$win_dir/wineprefix-installer WINEDEBUG=-all
unset DISPLAY
cleanup() { wineserver -k 2>/dev/null || true; }
trap cleanup EXIT
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

desktop_value() { wine reg query 'HKCU\Control Panel\Desktop' /v "$1" 2>/dev/null | tr -d '\r' | awk -v v="$1" '$1 == v {print $3}'; }
current_saver() { desktop_value SCRNSAVE.EXE; }

program_dir="$WINEPREFIX/drive_c/Program Files/Glimpt 10"
system_scr="$WINEPREFIX/drive_c/windows/system32/glimpt10.scr"
wine reg delete 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true

appdata_settings=$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')\Glimpt10\SAVEDELA.Y" 2>/dev/null)
rm -f "$appdata_settings"

wine "$installer" /S || fail "the silent install exited with $?"
for f in glimpt10.exe glimpt10.scr README.md licences/LICENSE-fonts.txt uninstall.exe; do
  [ -f "$program_dir/$f" ] || fail "install: no $f in Program Files"
done
[ -f "$system_scr" ] || fail "install: no glimpt10.scr in the system folder"
[ -z "$(current_saver)" ] || fail "a silent install made itself the current saver: $(current_saver)"
grep -q '^1000,20,5' "$appdata_settings" 2>/dev/null ||
  fail "install: %APPDATA%\\Glimpt10\\SAVEDELA.Y (the Start menu entry's folder) is not seeded"

# The saver chosen before, switched off: the uninstaller puts both back.
touch "$WINEPREFIX/drive_c/windows/system32/other.scr"
wine reg add 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE /d 'C:\windows\system32\other.scr' /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v ScreenSaveActive /d 0 /f >/dev/null 2>&1
# Twice: the second install must not take the first one's saver for the one chosen before.
for _ in 1 2; do
  wine "$installer" /S /CURRENT || fail "the install with /CURRENT exited with $?"
done
[[ "$(current_saver)" == *'\glimpt10.scr' ]] || fail "/CURRENT: the current saver is '$(current_saver)'"
[ "$(desktop_value ScreenSaveActive)" = 1 ] || fail "/CURRENT: ScreenSaveActive is '$(desktop_value ScreenSaveActive)'"

# The uninstaller copies itself away and runs from there: wait for its work.
wine "$program_dir/uninstall.exe" /S || fail "the uninstall exited with $?"
for _ in $(seq 1 50); do
  [ -e "$program_dir" ] || [ -e "$system_scr" ] || break
  sleep 0.2
done
[ ! -e "$program_dir/glimpt10.exe" ] || fail "uninstall: glimpt10.exe is still there"
[ ! -e "$system_scr" ] || fail "uninstall: the system folder's glimpt10.scr is still there"
[ "$(current_saver)" = 'C:\windows\system32\other.scr' ] ||
  fail "uninstall: the current saver is '$(current_saver)', not the one chosen before"
[ "$(desktop_value ScreenSaveActive)" = 0 ] || fail "uninstall: ScreenSaveActive is '$(desktop_value ScreenSaveActive)', not 0 as before"

listing=$(unzip -Z1 "$zip_file")
for f in glimpt10.exe glimpt10.scr SAVEDELA.Y README.md licences/LICENSE-fonts.txt; do
  grep -qx "$f" <<<"$listing" || fail "the zip has no $f"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "windows installer: install, /CURRENT, uninstall and the zip as expected"

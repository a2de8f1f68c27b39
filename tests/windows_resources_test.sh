#!/usr/bin/env bash
# The resources of the cross-built Windows programs, read back from the files
# (windres -i FILE -O rc), as Explorer and the screen-saver list read them: in
# both programs an icon of 16 to 256 pixels, the version (the program's own,
# as --version gives it), the licence's copyright and a manifest with per-
# monitor DPI awareness and the UTF-8 code page; in glimpt10.scr string 1,
# the name in the list of screen savers. The copies in the zip are the same
# files, and the installer carries the icon too. The committed icon is still
# the one made from data/glimpt10.png (packaging/windows/make-icon.sh).
# Skipped (exit 77) without mingw-w64 or ImageMagick.
# Usage: windows_resources_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
source_dir=$(realpath "$2")
windres=x86_64-w64-mingw32-windres
for tool in "$windres" /usr/bin/compare unzip; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
win_dir=$(dirname "$binary")/win  # built by tests/windows_build.sh
[ -f "$win_dir/glimpt10.scr" ] || { echo "FAIL: no $win_dir/glimpt10.scr (the windows_build test makes it)" >&2; exit 1; }
work=$(mktemp -d /tmp/glimpt-winres-XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

version=$("$binary" --version | awk '{print $NF}')
copyright="$(grep -m1 '^Copyright' "$source_dir/LICENSE"). MIT License."

# The widths of the first icon group's pictures, in order (0 in the file is 256).
icon_sizes() {
  sed -n '/RT_GROUP_ICON/,/^END/p' "$1" | grep -o '"\\[0-7]\{3\}' | sed 's/"\\//' |
    while read -r octal; do
      width=$((8#$octal))
      echo $((width == 0 ? 256 : width))
    done | sort -n | tr '\n' ' '
}

check_program() {
  local file=$1 name=$2 description=$3 rc="$work/$2.rc"
  if ! "$windres" -i "$file" -O rc >"$rc" 2>"$work/windres.err"; then
    fail "$name: windres cannot read its resources: $(cat "$work/windres.err")"
    return
  fi
  local sizes
  sizes=$(icon_sizes "$rc")
  [ "$sizes" = "16 24 32 48 64 128 256 " ] || fail "$name: icon sizes '$sizes', not 16 to 256"
  for field in "FileDescription\", \"$description" "ProductName\", \"Glimpt 10" "FileVersion\", \"$version" \
    "ProductVersion\", \"$version" "LegalCopyright\", \"$copyright" "OriginalFilename\", \"$name"; do
    grep -qF "VALUE \"$field\"" "$rc" || fail "$name: no VALUE \"$field\" in its version"
  done
  grep -q "FILEVERSION ${version//./, }, 0" "$rc" || fail "$name: FILEVERSION is not $version"
  grep -q 'RT_MANIFEST' "$rc" || fail "$name: no manifest"
  grep -q 'PerMonitorV2' "$rc" || fail "$name: the manifest has no per-monitor (v2) DPI awareness"
  grep -q 'activeCodePage.*UTF-8' "$rc" || fail "$name: the manifest does not ask for the UTF-8 code page"
}

check_program "$win_dir/glimpt10.exe" glimpt10.exe "Glimpt 10"
check_program "$win_dir/glimpt10.scr" glimpt10.scr "Glimpt 10 screen saver"
# The list of screen savers shows string 1, else the file's name.
sed -n '/STRINGTABLE/,/^END/p' "$work/glimpt10.scr.rc" | grep -q '^ *1, "Glimpt 10"$' ||
  fail "glimpt10.scr: string 1 is not \"Glimpt 10\": $(sed -n '/STRINGTABLE/,/^END/p' "$work/glimpt10.scr.rc" | tr '\n' ' ')"
grep -q STRINGTABLE "$work/glimpt10.exe.rc" && fail "glimpt10.exe has a string table: only the saver is listed by name"

zip_file=$(ls "$win_dir"/glimpt10-*-windows.zip 2>/dev/null | head -n 1)
installer=$(ls "$win_dir"/glimpt10-*-setup.exe 2>/dev/null | head -n 1)
if [ -n "$zip_file" ] && [ -n "$installer" ]; then
  unzip -q -d "$work/zip" "$zip_file" glimpt10.exe glimpt10.scr
  for f in glimpt10.exe glimpt10.scr; do
    cmp -s "$work/zip/$f" "$win_dir/$f" || fail "the zip's $f is not the built one"
  done
  "$windres" -i "$installer" -O rc >"$work/setup.rc" 2>/dev/null || true
  sizes=$(icon_sizes "$work/setup.rc")
  [ "$sizes" = "16 24 32 48 64 128 256 " ] || fail "the installer's icon has the sizes '$sizes', not ours"
else
  fail "no zip or installer in $win_dir"
fi

# The icon's 128-pixel picture is data/glimpt10.png itself: a changed PNG needs make-icon.sh again.
ico=$source_dir/packaging/windows/glimpt10.ico
differ=$(/usr/bin/compare -metric AE "${ico}[5]" "$source_dir/data/glimpt10.png" null: 2>&1) || true
[ "$differ" = 0 ] || fail "packaging/windows/glimpt10.ico is not made from data/glimpt10.png ($differ pixels differ): run packaging/windows/make-icon.sh"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "windows resources: icon, version, manifest and the saver's name in both programs, the zip and the installer"

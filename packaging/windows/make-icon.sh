#!/usr/bin/env bash
# Makes packaging/windows/glimpt10.ico, the icon of the Windows programs and
# of the installer, from data/glimpt10.png (128 x 128): 16 to 64 pixels
# scaled down, 128 as it is, 256 with each pixel doubled so that its lines
# stay sharp. The small ones are bitmaps, which every Windows reads; the
# 256-pixel one is a PNG inside the icon, as Windows takes it since Vista.
# The icon is committed, so that the Windows build needs neither ImageMagick
# nor icoutils; run this again whenever data/glimpt10.png changes (the
# windows_resources test compares the two).
# Usage: packaging/windows/make-icon.sh [OUTPUT.ico]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-packaging/windows/glimpt10.ico}
# ImageMagick's own convert, whatever else is called convert on the PATH.
convert=/usr/bin/convert
for tool in "$convert" icotool; do
  command -v "$tool" >/dev/null || { echo "make-icon: needs $tool (apt-get install imagemagick icoutils)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=data/glimpt10.png
small=()
for size in 16 24 32 48 64; do
  "$convert" "$source" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:$work/$size.png"
  small+=("$work/$size.png")
done
"$convert" "$source" -strip "PNG32:$work/128.png"
"$convert" "$source" -filter point -resize 256x256 -strip "PNG32:$work/256.png"
icotool --create --output="$out" "${small[@]}" "$work/128.png" --raw="$work/256.png"
echo "make-icon: $out ($(stat -c %s "$out") bytes)"

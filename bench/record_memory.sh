#!/usr/bin/env bash
# What a long recording holds in memory: the maximum resident set size
# (/usr/bin/time -v) of a headless run that records VIRTUAL_SECONDS of each
# effect given, as WebP and as GIF, with the file's size and the wall time,
# and the same for a tenth of that length: memory that does not grow with
# the length is the same in both rows.
# Usage: bench/record_memory.sh [GLIMPT10_BINARY] [VIRTUAL_SECONDS] [EFFECTS...]
#        (defaults: build/glimpt10, 3600, F1 F10)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/glimpt10}")
seconds=${2:-3600}
shift $(($# > 2 ? 2 : $#))
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=(F1 F10)
[ -x /usr/bin/time ] || { echo "record_memory: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d /tmp/glimpt-record-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"

echo "Headless at --speed max ($(nproc) cores): max RSS while recording"
printf '%-4s %-5s %10s %10s %12s %10s\n' effect kind virt_s wall_s max_rss_MB file_MB
for e in "${effects[@]}"; do
  for length in $((seconds / 10)) "$seconds"; do
    for kind in webp gif; do
      file="$work/$e.$kind"
      /usr/bin/time -v -o "$work/time" env SDL_VIDEODRIVER=dummy "$binary" --headless --speed max \
        --clock 21:30:00 --settings-dir "$work" --effect "$e" \
        --keys "record:$file wait:${length}s record:stop quit" >/dev/null
      rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
      wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
      size=$(stat -c %s "$file")
      awk -v e="$e" -v k="$kind" -v v="$length" -v w="$wall" -v r="$rss" -v b="$size" 'BEGIN {
        n = split(w, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]
        printf "%-4s %-5s %10d %10.1f %12.1f %10.1f\n", e, k, v, s, r / 1024, b / 1048576 }'
      rm -f "$file"
    done
  done
done

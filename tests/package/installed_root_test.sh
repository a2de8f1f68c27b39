#!/usr/bin/env bash
# The .deb from scripts/package installed into a fresh minimal Debian 12
# root (mmdebstrap, variant apt, from the Debian mirror this machine's apt
# uses), with its dependencies from the archive; installed_checks.sh then
# runs inside it, and the package must purge cleanly. Where no mirror can be
# reached, the .deb is unpacked with dpkg --root instead and the checks run
# against that root with the host's libraries (said so in the output).
# Run as root. Usage: installed_root_test.sh [PACKAGE.deb]
#   GLIMPT_DEBIAN_MIRROR   the mirror (default: the host's, else deb.debian.org)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."

deb=${1:-}
if [ -z "$deb" ]; then
  deb=$(ls build-deb/glimpt10_*.deb 2>/dev/null | head -n 1 || true)
fi
[ -n "$deb" ] && [ -f "$deb" ] || { echo "FAIL: no glimpt10_*.deb in build-deb/ (run scripts/package)" >&2; exit 1; }
deb=$(realpath "$deb")
[ "$(id -u)" -eq 0 ] || { echo "FAIL: run as root (chroot)" >&2; exit 1; }

# The mirror the host takes bookworm from, from either sources format.
host_mirror() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN{RS=""} /Suites:[^\n]*bookworm([ \n]|$)/ && /Types:[^\n]*deb([ \n]|$)/ {
           if (match($0, /URIs:[ \t]*[^ \t\n]+/)) { u=substr($0, RSTART, RLENGTH); sub(/URIs:[ \t]*/, "", u); print u; exit } }' "$f"
  done
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) while ($i !~ /\]$/) i++; if ($i ~ /\]$/ && $2 ~ /^\[/) i++;
                      if ($(i + 1) == "bookworm") { print $i; exit } }' || true
}
mirror=${GLIMPT_DEBIAN_MIRROR:-$(host_mirror | grep -v security | head -n 1)}
mirror=${mirror:-http://deb.debian.org/debian}

work=$(mktemp -d /tmp/glimpt-root-XXXXXX)
trap 'rm -rf "$work"' EXIT

reachable() {
  python3 - "$1/dists/bookworm/InRelease" <<'PY'
import sys, urllib.request
try:
    urllib.request.urlopen(sys.argv[1], timeout=15).read(64)
except Exception as e:
    print(e, file=sys.stderr)
    sys.exit(1)
PY
}

if command -v mmdebstrap >/dev/null && reachable "$mirror" 2>"$work/mirror.txt"; then
  echo "Installing $(basename "$deb") into a fresh Debian 12 root from $mirror"
  # man-db for the manual; apt inside the root brings the package's
  # dependencies. (mmdebstrap's own --include of a .deb path fails in root
  # mode here: apt hands dpkg a path outside the chroot.)
  if ! mmdebstrap --variant=apt --include=man-db \
      --customize-hook='copy-in '"$deb"' '"$here"'/installed_checks.sh /tmp' \
      --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/'"$(basename "$deb")" \
      --customize-hook='chroot "$1" sh /tmp/installed_checks.sh' \
      --customize-hook='chroot "$1" dpkg --purge glimpt10' \
      --customize-hook='chroot "$1" sh -c "! ls -d /usr/share/glimpt10 /usr/libexec/glimpt10 /usr/bin/glimpt10 2>/dev/null" || { echo "FAIL: files left after purge" >&2; exit 1; }' \
      bookworm "$work/root" "$mirror" >"$work/mmdebstrap.log" 2>&1; then
    grep -vE '^I: ' "$work/mmdebstrap.log" | tail -n 40 >&2
    echo "FAIL: the installed-root check failed (mmdebstrap or a check inside the root)" >&2
    exit 1
  fi
  grep -E '^(ok|all checks|FAIL)' "$work/mmdebstrap.log" || true
  grep -E '^I: success' "$work/mmdebstrap.log" || true
  echo "installed-root check passed (fresh Debian 12 root)"
else
  echo "NOTE: no Debian mirror reachable at $mirror ($(head -c 200 "$work/mirror.txt" 2>/dev/null))," \
    "or mmdebstrap missing: falling back to dpkg --root with the host's libraries"
  root=$work/root
  chmod 755 "$work"  # the program runs as nobody
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; echo "FAIL: dpkg --root -i failed" >&2; exit 1; }
  ROOT=$root sh "$here/installed_checks.sh"
  echo "installed-root check passed (dpkg --root fallback, not a fresh root)"
fi

#!/usr/bin/env bash
# The real binary against a settings file it cannot read or write: each fault
# gives its failure report on standard error and exit code 1, and leaves the
# old file (or whatever stands in its place) as it was, with no temporary
# file beside it.
# Usage: settings_file_faults_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy

work=$(mktemp -d /tmp/glimpt-faults-XXXXXX)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
skip() { echo "SKIP: $*"; }

# expect_failure NAME MESSAGE KEYS [PREFIX...]: runs the program headless in
# $work/NAME with KEYS (through PREFIX, e.g. a shell that lowers a limit) and
# checks exit code 1 and MESSAGE on standard error. Standard error goes
# through a pipe, so a limit on file sizes does not stop the report itself.
expect_failure() {
  local name=$1 message=$2 keys=$3
  shift 3
  set +e
  (cd "$work/$name" && "$@" "$binary" --headless --keys "$keys") 2>&1 >/dev/null | cat >"$work/$name.err"
  local code=${PIPESTATUS[0]}
  set -e
  [ "$code" -eq 1 ] || fail "$name: exit code $code, expected 1"
  grep -qF "$message" "$work/$name.err" || fail "$name: no '$message' on standard error: $(head -c 300 "$work/$name.err")"
}

# no_temporary_files NAME
no_temporary_files() {
  local left
  left=$(find "$work/$1" -maxdepth 1 -name 'SAVEDELA.Y.*' | head -n 3)
  [ -z "$left" ] || fail "$1: temporary files left: $left"
}

# same_bytes NAME EXPECTED: the settings file holds exactly EXPECTED (printf format).
same_bytes() {
  local want
  want=$(printf "$2" | od -An -c)
  local got
  got=$(od -An -c "$work/$1/SAVEDELA.Y")
  [ "$got" = "$want" ] || fail "$1: settings file changed: $got"
}

# --- Start-up: the file cannot be read ---
mkdir -p "$work/missing"
expect_failure missing "File not found" "wait:1s quit"
[ ! -e "$work/missing/SAVEDELA.Y" ] || fail "missing: a settings file was created"

mkdir -p "$work/empty"
: >"$work/empty/SAVEDELA.Y"
expect_failure empty "Input past end of file" "wait:1s quit"
same_bytes empty ""

mkdir -p "$work/directory/SAVEDELA.Y"
expect_failure directory "Is a directory" "wait:1s quit"
[ -d "$work/directory/SAVEDELA.Y" ] || fail "directory: the directory is gone"

if [ "$(id -u)" -eq 0 ]; then
  skip "unreadable file and unwritable directory: root is not held back by permissions"
else
  mkdir -p "$work/unreadable"
  printf '1000,20,5\r\n' >"$work/unreadable/SAVEDELA.Y"
  chmod 000 "$work/unreadable/SAVEDELA.Y"
  expect_failure unreadable "Permission denied" "wait:1s quit"
  chmod 644 "$work/unreadable/SAVEDELA.Y"
  same_bytes unreadable '1000,20,5\r\n'

  # --- Saving: neither the directory nor the file takes new contents ---
  mkdir -p "$work/readonly"
  printf '1000,20,5\r\n' >"$work/readonly/SAVEDELA.Y"
  chmod 444 "$work/readonly/SAVEDELA.Y"
  chmod 555 "$work/readonly"
  expect_failure readonly "Permission denied" 'F11 wait:10f a "250" Enter Enter wait:1s quit'
  chmod 755 "$work/readonly"
  same_bytes readonly '1000,20,5\r\n'
  no_temporary_files readonly
fi

# --- Saving: the disk is full ---
# A limit on file sizes makes the write of the new contents fail the way a
# full disk does, without a tiny file system: the old file must survive.
mkdir -p "$work/full"
printf '1000,20,5\r\n' >"$work/full/SAVEDELA.Y"
expect_failure full "File too large" 'F11 wait:10f a "250" Enter Enter wait:1s quit' \
  bash -c 'trap "" XFSZ; ulimit -f 0; exec "$@"' limit
same_bytes full '1000,20,5\r\n'
no_temporary_files full

# The same save with room to spare goes through: the faults above are the
# limits' doing, not the keys'.
mkdir -p "$work/room"
printf '1000,20,5\r\n' >"$work/room/SAVEDELA.Y"
(cd "$work/room" && "$binary" --headless --keys 'F11 wait:10f a "250" Enter Enter wait:1s quit') ||
  fail "room: exit code $?"
same_bytes room '250,20,5\r\n'

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "settings file faults: all checks passed"

#!/usr/bin/env bash
# Every output (shot:, text:, --trace, recordings as WebP and GIF) against
# every kind of thing at its path: a regular file is replaced whole (mode
# and owner kept, no temporary file left, one that a killed run left
# removed), a file with another hard link is written in place (both names
# stay one file), a symbolic link stays a link, a character device or a FIFO
# with a reader is written in place, a FIFO without a reader and a directory
# are refused at once; a write that fails part-way leaves the old file as it
# was; a file the user may not write is refused. Nothing is ever removed.
# Usage: output_safety_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy

work=$(mktemp -d /tmp/glimpt-outputs-XXXXXX)
chmod 755 "$work"
readers=()
cleanup() {
  for pid in "${readers[@]}"; do kill "$pid" 2>/dev/null || true; done
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
skip() { echo "SKIP: $*"; }

# write_output KIND DIR PATH [PREFIX...]: runs the program in DIR writing the
# output KIND (shot, text, trace, webp, gif) to PATH; sets $code and $err.
write_output() {
  local kind=$1 dir=$2 path=$3
  shift 3
  local args
  case $kind in
    shot) args=(--keys "wait:5f shot:$path quit") ;;
    text) args=(--keys "wait:5f text:$path quit") ;;
    trace) args=(--trace "$path" --keys "wait:5f quit") ;;
    webp | gif) args=(--effect F9 --keys "wait:5f record:$path wait:10f record:stop quit") ;;
  esac
  set +e
  (cd "$dir" && timeout -k 5 20 "$@" "$binary" --headless "${args[@]}") 2>&1 >/dev/null | cat >"$dir/err.txt"
  code=${PIPESTATUS[0]}
  set -e
  err=$(head -c 400 "$dir/err.txt")
}

# is_old FILE: FILE still holds the old contents, "old".
is_old() { cmp -s "$1" <(printf old); }

no_temporaries() {
  local left
  left=$(find "$1" -name '*.glimpt-*' | head -n 3)
  [ -z "$left" ] || fail "$2: temporary files left: $left"
}

fresh_dir() {
  local dir="$work/$1"
  mkdir -p "$dir"
  printf '1000,20,5\r\n' >"$dir/SAVEDELA.Y"
  echo "$dir"
}

can_mknod=1
mknod "$work/probe" c 1 3 2>/dev/null || can_mknod=0
rm -f "$work/probe"
[ "$can_mknod" -eq 1 ] || skip "device nodes: mknod is not permitted here"

for kind in shot text trace webp gif; do
  # A recording's name tells its kind.
  out=out
  case $kind in webp | gif) out=out.$kind ;; esac

  # --- A regular file: replaced whole, its mode kept; a temporary file that
  # a run killed outright left (its process is gone) is removed ---
  d=$(fresh_dir "$kind-regular")
  printf 'old' >"$d/$out"
  chmod 640 "$d/$out"
  printf 'left' >"$d/$out.glimpt-999999999-AbC123"
  write_output "$kind" "$d" "$out"
  [ "$code" -eq 0 ] || fail "$kind regular: exit code $code: $err"
  ! is_old "$d/$out" && [ -s "$d/$out" ] || fail "$kind regular: not replaced"
  [ "$(stat -c %a "$d/$out")" = 640 ] || fail "$kind regular: mode $(stat -c %a "$d/$out"), expected 640"
  no_temporaries "$d" "$kind regular"

  # --- A file with a second hard link: both names stay the one new file ---
  d=$(fresh_dir "$kind-hard-link")
  printf 'old' >"$d/$out"
  ln "$d/$out" "$d/other"
  write_output "$kind" "$d" "$out"
  [ "$code" -eq 0 ] || fail "$kind hard link: exit code $code: $err"
  ! is_old "$d/$out" && [ "$d/$out" -ef "$d/other" ] || fail "$kind hard link: the names are no longer one new file"
  no_temporaries "$d" "$kind hard link"

  # --- Another user's file, written by root: it stays theirs, with its mode ---
  if [ "$(id -u)" -eq 0 ]; then
    d=$(fresh_dir "$kind-owner")
    printf 'old' >"$d/$out"
    chown 65534:65534 "$d/$out"
    chmod 600 "$d/$out"
    write_output "$kind" "$d" "$out"
    [ "$code" -eq 0 ] || fail "$kind owner: exit code $code: $err"
    ! is_old "$d/$out" || fail "$kind owner: not written"
    [ "$(stat -c '%u:%g %a' "$d/$out")" = "65534:65534 600" ] ||
      fail "$kind owner: now $(stat -c '%u:%g %a' "$d/$out"), expected 65534:65534 600"
  fi

  # --- A symbolic link to a file, and one to nothing yet: the link stays ---
  d=$(fresh_dir "$kind-link")
  printf 'old' >"$d/real"
  ln -s real "$d/$out"
  ln -s not-yet "$d/dangling.$kind"
  write_output "$kind" "$d" "$out"
  [ "$code" -eq 0 ] || fail "$kind link: exit code $code: $err"
  [ -L "$d/$out" ] || fail "$kind link: the link was replaced"
  ! is_old "$d/real" || fail "$kind link: the file it points to was not written"
  write_output "$kind" "$d" "dangling.$kind"
  [ "$code" -eq 0 ] || fail "$kind dangling link: exit code $code: $err"
  [ -L "$d/dangling.$kind" ] && [ -s "$d/not-yet" ] || fail "$kind dangling link: link replaced or target not made"
  no_temporaries "$d" "$kind link"

  # --- A character device (a null-like one made here): written in place ---
  if [ "$can_mknod" -eq 1 ]; then
    d=$(fresh_dir "$kind-device")
    mknod "$d/$out" c 1 3
    write_output "$kind" "$d" "$out"
    [ "$code" -eq 0 ] || fail "$kind device: exit code $code: $err"
    [ -c "$d/$out" ] || fail "$kind device: no longer a character device"
    no_temporaries "$d" "$kind device"
  fi

  # --- A FIFO without a reader: refused at once, and still a FIFO ---
  d=$(fresh_dir "$kind-fifo")
  mkfifo "$d/$out"
  write_output "$kind" "$d" "$out"
  [ "$code" -eq 1 ] || fail "$kind FIFO without reader: exit code $code (124 is a hang): $err"
  grep -q "No such device or address" <<<"$err" || fail "$kind FIFO without reader: '$err'"
  [ -p "$d/$out" ] || fail "$kind FIFO without reader: no longer a FIFO"

  # --- A FIFO with a reader: written in place ---
  d=$(fresh_dir "$kind-fifo-read")
  mkfifo "$d/$out"
  cat "$d/$out" >"$d/got" &
  readers+=($!)
  sleep 0.2
  write_output "$kind" "$d" "$out"
  wait "${readers[-1]}" 2>/dev/null || true
  [ "$code" -eq 0 ] || fail "$kind FIFO with reader: exit code $code: $err"
  [ -s "$d/got" ] || fail "$kind FIFO with reader: the reader got nothing"
  case $kind in
    # A WebP's header holds its size: written when it is known, the file whole.
    webp) [ "$(od -An -tu4 -j4 -N4 "$d/got" | tr -d ' ')" -eq $(($(stat -c %s "$d/got") - 8)) ] ||
      fail "webp FIFO with reader: not one whole WebP" ;;
    gif) [ "$(tail -c 1 "$d/got" | od -An -c | tr -d ' ')" = ";" ] || fail "gif FIFO with reader: no GIF trailer" ;;
  esac
  [ -p "$d/$out" ] || fail "$kind FIFO with reader: no longer a FIFO"

  # --- A directory: refused, kept with what it holds ---
  d=$(fresh_dir "$kind-directory")
  mkdir "$d/$out"
  touch "$d/$out/keep"
  write_output "$kind" "$d" "$out"
  [ "$code" -eq 1 ] || fail "$kind directory: exit code $code: $err"
  grep -q "Is a directory" <<<"$err" || fail "$kind directory: '$err'"
  [ -f "$d/$out/keep" ] || fail "$kind directory: its contents are gone"

  # --- A write that fails part-way (the disk fills): the old file stays ---
  d=$(fresh_dir "$kind-full")
  printf 'old' >"$d/$out"
  write_output "$kind" "$d" "$out" bash -c 'trap "" XFSZ; ulimit -f 1; exec "$@"' limit
  [ "$code" -eq 1 ] || fail "$kind full disk: exit code $code: $err"
  grep -q "File too large" <<<"$err" || fail "$kind full disk: '$err'"
  is_old "$d/$out" || fail "$kind full disk: the old file was damaged or removed"
  no_temporaries "$d" "$kind full disk"

  # --- A file the user may not write: refused, untouched ---
  if command -v setpriv >/dev/null && [ "$(id -u)" -eq 0 ]; then
    d=$(fresh_dir "$kind-readonly")
    printf 'old' >"$d/$out"
    chmod 444 "$d/$out"
    chown -R 65534:65534 "$d"
    write_output "$kind" "$d" "$out" setpriv --reuid 65534 --regid 65534 --clear-groups
    [ "$code" -eq 1 ] || fail "$kind read-only file: exit code $code: $err"
    grep -q "Permission denied" <<<"$err" || fail "$kind read-only file: '$err'"
    is_old "$d/$out" && [ "$(stat -c %a "$d/$out")" = 444 ] || fail "$kind read-only file: changed"
    no_temporaries "$d" "$kind read-only file"
  else
    skip "$kind read-only file: needs root to run as an ordinary user"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "output safety: all checks passed"

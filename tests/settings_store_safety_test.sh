#!/usr/bin/env bash
# The settings file's protection survives a save, run as an ordinary user:
# a file the user may not write (mode 0444, another owner) is refused with
# "Permission denied" and left as it was; a save that a rename would spoil
# (the directory takes no new files, other hard links, another owner who
# lets the user write) writes the file in place; mode, owner, links and
# symbolic links are kept; temporary files of a killed run go at the next
# save, and nothing else does. Then the odd files: a FIFO or a device in the
# file's place, a byte-order mark, UTF-16, megabytes of blank lines; and the
# reports name the file.
# Usage: settings_store_safety_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
export LC_ALL=C.UTF-8
export SDL_VIDEODRIVER=dummy

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "SKIP: needs root and setpriv to run the program as the ordinary user 65534"
  exit 77
fi
user=(setpriv --reuid 65534 --regid 65534 --clear-groups)

work=$(mktemp -d /tmp/glimpt-store-XXXXXX)
chmod 755 "$work"
cleanup() {
  chmod -R u+rwx "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

save_keys='F11 wait:10f a "250" Enter Enter wait:1s quit'
old_line='1000,20,5\r\n'
new_line='250,20,5\r\n'

# run_as_user DIR KEYS [ARGS...]: the program headless in DIR as user 65534;
# sets $code and $err.
run_as_user() {
  local dir=$1 keys=$2
  shift 2
  set +e
  (cd "$dir" && timeout -k 5 20 "${user[@]}" "$binary" --headless --keys "$keys" "$@") 2>&1 >/dev/null | cat >"$dir.err"
  code=${PIPESTATUS[0]}
  set -e
  err=$(head -c 600 "$dir.err")
}

# holds FILE FORMAT: FILE holds exactly the bytes of printf FORMAT.
holds() { cmp -s "$1" <(printf "$2"); }

no_temporaries() {
  local left
  left=$(find "$1" -name 'SAVEDELA.Y.glimpt-*' | head -n 3)
  [ -z "$left" ] || fail "$2: temporary files left: $left"
}

# user_dir NAME: a directory of user 65534 holding the user's settings file.
user_dir() {
  local dir="$work/$1"
  mkdir -p "$dir"
  printf "$old_line" >"$dir/SAVEDELA.Y"
  chown -R 65534:65534 "$dir"
  echo "$dir"
}

expect_refused() {
  local name=$1 dir=$2
  [ "$code" -eq 1 ] || fail "$name: exit code $code, expected 1: $err"
  grep -q "Permission denied" <<<"$err" || fail "$name: no 'Permission denied': $err"
  grep -qF "$dir/SAVEDELA.Y" <<<"$err" || fail "$name: the report does not name the file: $err"
  grep -q "the settings were not saved" <<<"$err" || fail "$name: the report does not say the save failed: $err"
  holds "$dir/SAVEDELA.Y" "$old_line" || fail "$name: the file changed"
  no_temporaries "$dir" "$name"
}

expect_saved() {
  local name=$1 dir=$2
  [ "$code" -eq 0 ] || fail "$name: exit code $code: $err"
  holds "$dir/SAVEDELA.Y" "$new_line" || fail "$name: not saved: $(od -An -c "$dir/SAVEDELA.Y" | head -c 100)"
  no_temporaries "$dir" "$name"
}

# --- Files the user may not write: refused, as opening them would be ---
d=$(user_dir read-only)
chmod 444 "$d/SAVEDELA.Y"
run_as_user "$d" "$save_keys"
expect_refused "mode 0444" "$d"
[ "$(stat -c %a "$d/SAVEDELA.Y")" = 444 ] || fail "mode 0444: mode changed"

d=$(user_dir foreign)
chown 0:0 "$d/SAVEDELA.Y"
chmod 644 "$d/SAVEDELA.Y"
run_as_user "$d" "$save_keys"
expect_refused "another owner's file in the user's directory" "$d"
[ "$(stat -c %u "$d/SAVEDELA.Y")" = 0 ] || fail "another owner's file: owner changed"

# --- Saves a rename would spoil: written in place ---
d=$(user_dir foreign-writable)
chown 0:0 "$d/SAVEDELA.Y"
chmod 666 "$d/SAVEDELA.Y"
run_as_user "$d" "$save_keys"
expect_saved "another owner's file the user may write" "$d"
[ "$(stat -c %u:%a "$d/SAVEDELA.Y")" = 0:666 ] || fail "another owner's file: now $(stat -c %u:%a "$d/SAVEDELA.Y")"

d=$(user_dir closed-directory)
chmod 555 "$d"
run_as_user "$d" "$save_keys"
expect_saved "a directory that takes no new files" "$d"
chmod 755 "$d"

d=$(user_dir hard-link)
ln "$d/SAVEDELA.Y" "$d/other-name"
inode=$(stat -c %i "$d/SAVEDELA.Y")
run_as_user "$d" "$save_keys"
expect_saved "a file with another hard link" "$d"
holds "$d/other-name" "$new_line" || fail "hard link: the other name holds the old values"
[ "$(stat -c %i:%h "$d/SAVEDELA.Y")" = "$inode:2" ] || fail "hard link: the link was broken"

# --- The ordinary save: mode and owner kept, links followed ---
d=$(user_dir private)
chmod 600 "$d/SAVEDELA.Y"
run_as_user "$d" "$save_keys"
expect_saved "mode 0600" "$d"
[ "$(stat -c %u:%a "$d/SAVEDELA.Y")" = 65534:600 ] || fail "mode 0600: now $(stat -c %u:%a "$d/SAVEDELA.Y")"

d=$(user_dir links)
mv "$d/SAVEDELA.Y" "$d/real.cfg"
ln -s real.cfg "$d/SAVEDELA.Y"
chown -h 65534:65534 "$d/SAVEDELA.Y"
run_as_user "$d" "$save_keys"
[ "$code" -eq 0 ] || fail "symbolic link: exit code $code: $err"
[ -L "$d/SAVEDELA.Y" ] || fail "symbolic link: replaced by a file"
holds "$d/real.cfg" "$new_line" || fail "symbolic link: the file it points to was not saved"

# --- Temporary files of a run killed outright go at the next save ---
d=$(user_dir stale)
(cd "$d" && exec "${user[@]}" "$binary" --headless --keys 'wait:1000000000s') &
killed=$!
sleep 0.3
kill -KILL "$killed"
wait "$killed" 2>/dev/null || true
sleep 100 &
alive=$!
for name in "SAVEDELA.Y.glimpt-$killed-Ab12Cd" "SAVEDELA.Y.glimpt-$alive-Ab12Cd" SAVEDELA.Y.bak \
  "SAVEDELA.Y.glimpt-x-Ab12Cd" "OTHER.glimpt-$killed-Ab12Cd"; do
  printf 'x' >"$d/$name"
done
chown 65534:65534 "$d"/*
run_as_user "$d" "$save_keys"
kill "$alive" 2>/dev/null || true
[ "$code" -eq 0 ] || fail "stale temporaries: exit code $code: $err"
[ ! -e "$d/SAVEDELA.Y.glimpt-$killed-Ab12Cd" ] || fail "stale temporaries: the killed run's file is still there"
for name in "SAVEDELA.Y.glimpt-$alive-Ab12Cd" SAVEDELA.Y.bak "SAVEDELA.Y.glimpt-x-Ab12Cd" "OTHER.glimpt-$killed-Ab12Cd"; do
  [ -e "$d/$name" ] || fail "stale temporaries: $name, not the program's stale file, was removed"
done

# --- A FIFO or a device in the file's place: refused at start, never waited for ---
d=$(user_dir fifo)
rm "$d/SAVEDELA.Y"
mkfifo "$d/SAVEDELA.Y"
chown 65534:65534 "$d/SAVEDELA.Y"
run_as_user "$d" "wait:1s quit"
[ "$code" -eq 1 ] || fail "FIFO at start: exit code $code (124 is a hang): $err"
grep -q "Not a regular file" <<<"$err" || fail "FIFO at start: '$err'"
[ -p "$d/SAVEDELA.Y" ] || fail "FIFO at start: no longer a FIFO"

d=$(user_dir device)
rm "$d/SAVEDELA.Y"
if mknod "$d/SAVEDELA.Y" c 1 5 2>/dev/null; then
  chmod 666 "$d/SAVEDELA.Y"
  run_as_user "$d" "wait:1s quit"
  [ "$code" -eq 1 ] || fail "zero device at start: exit code $code (124 is a hang): $err"
  grep -q "Not a regular file" <<<"$err" || fail "zero device at start: '$err'"
else
  echo "SKIP: a device node as the settings file: mknod is not permitted here"
fi

# --- Odd contents ---
d=$(user_dir bom)
printf '\xEF\xBB\xBF1000,20,5\r\n' >"$d/SAVEDELA.Y"
run_as_user "$d" 'F11 wait:10f Enter wait:1s quit'
[ "$code" -eq 0 ] || fail "byte-order mark: exit code $code: $err"
holds "$d/SAVEDELA.Y" "$old_line" || fail "byte-order mark: the Delay did not survive a save"

d=$(user_dir utf16)
printf '\xFF\xFE1\x000\x000\x000\x00,\x002\x000\x00,\x005\x00' >"$d/SAVEDELA.Y"
run_as_user "$d" 'wait:1s quit'
[ "$code" -eq 1 ] || fail "UTF-16: exit code $code: $err"
grep -q "UTF-16" <<<"$err" || fail "UTF-16: '$err'"
grep -qF "$d/SAVEDELA.Y" <<<"$err" || fail "UTF-16: the report does not name the file: $err"

d=$(user_dir blank-lines)
{ head -c 4000000 /dev/zero | tr '\0' '\n'; printf '7,8,9\r\n'; } >"$d/SAVEDELA.Y"
run_as_user "$d" 'F11 wait:10f Enter wait:1s quit'
[ "$code" -eq 0 ] || fail "megabytes of blank lines: exit code $code: $err"
holds "$d/SAVEDELA.Y" '7,8,9\r\n' || fail "megabytes of blank lines: the numbers were not read"

# --- --settings-dir: the system's words and the path ---
set +e
err=$("$binary" --headless --settings-dir "$work/no-such-dir" --keys quit 2>&1 >/dev/null)
code=$?
set -e
[ "$code" -eq 2 ] || fail "--settings-dir missing: exit code $code"
grep -qF "$work/no-such-dir: No such file or directory" <<<"$err" || fail "--settings-dir missing: '$err'"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "settings store safety: all checks passed"

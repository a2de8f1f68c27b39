#!/usr/bin/env bash
# A terminal that reads slowly (a slow ssh link) costs pictures, not pace:
# the program in a pseudo-terminal whose other side reads 8 KiB a second
# runs a key script of 3 s of virtual time in about 3 s of real time,
# sends far less than a terminal that reads at once gets, and still ends
# with exit code 0 and the terminal given back last of all (the alternate
# screen left after a picture cut off part way was ended).
# Usage: terminal_slow_reader_test.sh GLIMPT10_BINARY SOURCE_DIR
set -euo pipefail

binary=$(realpath "$1")
command -v python3 >/dev/null || { echo "SKIP: python3 is missing"; exit 77; }
work=$(mktemp -d /tmp/glimpt-slow-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '1000,20,5\r\n' >"$work/SAVEDELA.Y"

python3 - "$binary" "$work" <<'PY'
import os, pty, select, signal, struct, sys, termios, fcntl, time, tty

binary, work = sys.argv[1], sys.argv[2]
failures = []

def run(reader_bytes_per_second):
    """Runs 16 Color Prism for 3 s of virtual time as sixel pictures in a
    100 x 30 pty; returns (real seconds, bytes read, exit code, the last bytes)."""
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm-256color"
        os.execv(binary, [binary, "--terminal", "--terminal-graphics", "sixel", "--effect", "F9",
                          "--keys", "wait:3s quit"])
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 1000, 600))
    start = time.monotonic()
    received = 0
    tail = b""
    status = None
    while status is None:
        if time.monotonic() - start > 30:
            os.kill(pid, signal.SIGKILL)
            failures.append("the program did not end within 30 s")
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            limit = 65536 if reader_bytes_per_second is None else max(1, int(reader_bytes_per_second * 0.05))
            try:
                chunk = os.read(master, limit)
                received += len(chunk)
                tail = (tail + chunk)[-256:]
            except OSError:
                pass
            if reader_bytes_per_second is not None:
                time.sleep(0.05)
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = code
    elapsed = time.monotonic() - start
    # What the terminal had not read yet when the program ended.
    while select.select([master], [], [], 0.5)[0]:
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        tail = (tail + chunk)[-256:]
    os.close(master)
    return elapsed, received, os.waitstatus_to_exitcode(status), tail

fast_time, fast_bytes, fast_code, fast_tail = run(None)
slow_time, slow_bytes, slow_code, slow_tail = run(8192)
for name, tail in (("reading at once", fast_tail), ("reading slowly", slow_tail)):
    leave = tail.rfind(b"\x1b[?1049l")
    if leave < 0 or tail.rfind(b"\x1bP") > leave or tail.rfind(b"\x1b\\") < tail.rfind(b"\x1bP"):
        failures.append(f"{name}: the terminal was not given back last: {tail[-80:]!r}")
print(f"reading at once: {fast_time:.1f} s, {fast_bytes} bytes; reading 8 KiB/s: {slow_time:.1f} s, {slow_bytes} bytes")
if fast_code != 0 or slow_code != 0:
    failures.append(f"exit codes {fast_code} and {slow_code}, expected 0")
if slow_time > fast_time + 2.5:
    failures.append(f"the slow terminal held the program back: {slow_time:.1f} s against {fast_time:.1f} s")
if slow_bytes * 3 > fast_bytes:
    failures.append(f"the slow terminal was sent {slow_bytes} bytes, the fast one {fast_bytes}: frames were queued, not dropped")
for f in failures:
    print("FAIL: " + f, file=sys.stderr)
sys.exit(1 if failures else 0)
PY

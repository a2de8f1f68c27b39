#!/usr/bin/env python3
"""Runs a command and watches its memory: peak resident size and whether the
resident size stays flat (the second half of the run holding no more than
the first, within a margin).

  measured_run.py [--cwd DIR] [--max-rss-mib N] [--flat] -- COMMAND ...

Prints one line "exit=... wall_s=... peak_rss_mib=... rss_first_half_max_mib=...
rss_second_half_max_mib=..." and exits with the command's exit code, or 3
when a memory check fails. Standard error of the command goes to
stderr.txt in DIR (or the current directory).

Under AddressSanitizer freed memory sits in a quarantine of 256 MiB by
default, which looks like growth; the quarantine is made small here so that
what grows is the program's own memory.
"""

import argparse
import os
import subprocess
import sys
import time

QUARANTINE = "quarantine_size_mb=16"


def memory_kib(pid):
    """(resident now, peak resident) of a running process, from /proc."""
    values = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(("VmRSS:", "VmHWM:")):
                    values[line.split(":")[0]] = int(line.split()[1])
    except OSError:
        pass
    return values.get("VmRSS"), values.get("VmHWM")


def sanitizer_environment():
    env = dict(os.environ)
    options = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (options + ":" if options else "") + QUARANTINE
    return env


def run_measured(command, cwd, stderr_path):
    """Runs command in cwd; returns a dict of exit code, wall time and memory.
    Memory is sampled from /proc: the rusage of a child forked from Python
    would count Python's own pages from before the exec."""
    start = time.monotonic()
    with open(stderr_path, "wb") as err:
        proc = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=err,
                                env=sanitizer_environment())
        samples = []
        peak_kib = 0
        while True:
            waited_pid, status, _ = os.wait4(proc.pid, os.WNOHANG)
            if waited_pid:
                break
            rss, hwm = memory_kib(proc.pid)
            if rss:
                samples.append((time.monotonic() - start, rss))
                peak_kib = max(peak_kib, hwm or rss)
            # Often enough that a run of a tenth of a second, as a storm at
            # the menu now is, still has a few samples past its start-up.
            time.sleep(0.01)
    wall_s = time.monotonic() - start
    first = [rss for t, rss in samples if t <= wall_s / 2]
    second = [rss for t, rss in samples if t > wall_s / 2]
    return {
        "samples_first_half": len(first),
        "samples_second_half": len(second),
        "exit": os.waitstatus_to_exitcode(status),
        "wall_s": round(wall_s, 1),
        "peak_rss_mib": round(peak_kib / 1024, 1),
        "rss_first_half_max_mib": round(max(first) / 1024, 1) if first else None,
        "rss_second_half_max_mib": round(max(second) / 1024, 1) if second else None,
    }


def memory_problems(result, max_rss_mib, flat):
    problems = []
    if max_rss_mib and result["peak_rss_mib"] > max_rss_mib:
        problems.append("peak resident memory %.1f MiB above %.1f MiB" % (result["peak_rss_mib"], max_rss_mib))
    first, second = result["rss_first_half_max_mib"], result["rss_second_half_max_mib"]
    # Runs shorter than a few samples a half say nothing about growth: the
    # first may be taken before the program has even been loaded.
    enough = min(result["samples_first_half"], result["samples_second_half"]) >= 5
    if flat and enough and first and second and second > first * 1.1 + 4:
        problems.append("resident memory grew from %.1f MiB in the first half to %.1f MiB in the second"
                        % (first, second))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cwd", default=".")
    parser.add_argument("--max-rss-mib", type=float, default=0)
    parser.add_argument("--flat", action="store_true", help="fail when resident memory grows")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")
    result = run_measured(command, args.cwd, os.path.join(args.cwd, "stderr.txt"))
    print(" ".join("%s=%s" % kv for kv in result.items()))
    problems = memory_problems(result, args.max_rss_mib, args.flat)
    for p in problems:
        print("FAULT: " + p, file=sys.stderr)
    if problems:
        return 3
    return result["exit"] if result["exit"] >= 0 else 128 - result["exit"]


if __name__ == "__main__":
    sys.exit(main())

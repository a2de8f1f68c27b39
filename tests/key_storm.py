#!/usr/bin/env python3
"""Random-key storms for Glimpt 10.

Generates key scripts that hammer the program the way an impatient user
would: function keys with and without Shift, Ctrl and Alt, nested several
deep (and past the nesting bound), the same key again while its own effect
runs, letters, digits and cursor keys, the settings screen with typed
numbers good and bad (out of range, overflowing, not numbers, edited with
Backspace, function keys pressed while typing), Enter, and short waits.

The script must never press Enter at the main menu, since that ends the
program. So the generator keeps a model of where the program stands: it is
exact for the menu and the settings screen, and after any nest of effects it
ends them with keys that are harmless everywhere (Esc, F12, cursor keys,
Alt+letter ...), given time enough for the slowest effect to look for a key.
At every return to the menu the script writes a text dump; the runner checks
that each one shows the menu, so a model that went astray is caught instead
of silently cutting the storm short.

  key_storm.py generate --seed 7 --minutes 5 > storm.keys
  key_storm.py run BINARY --seed 7 --minutes 5 [--keep DIR] [--max-rss-mib N] [--flat]

`run` plays the storm headless in a fresh directory holding a SAVEDELA.Y of
"1000,20,5" CR LF and checks: exit code 0, nothing on standard error (no
failure report, no sanitizer report), every checkpoint on the menu, the
settings file one valid line (three numbers in range, CR LF) equal to what
the storm saved, no temporary file left behind; it reports the peak resident
memory and how it moved over the run.
"""

import argparse
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measured_run import memory_problems, run_measured  # noqa: E402

FRAME_MS = 1000.0 / 70
MAX_DEPTH = 8
INITIAL_SETTINGS = (1000, 20, 5)  # Delay, ColorInterval, ColorSpeed, as in the file

# The settings screen's keys: field index into (Delay, ColorInterval, ColorSpeed)
# and the upper bound.
EDITS = {"a": (0, 30000), "b": (2, 479), "c": (1, 479)}

# Keys that end an effect and do nothing anywhere else: at the menu, on the
# settings screen and while a number is typed.
HARMLESS_KEYS = (
    ["Esc", "F12", "Shift+F12", "Ctrl+F12", "Alt+F12", "Up", "Down", "Left", "Right", "Home", "End",
     "PgUp", "PgDn", "Ins", "Del", "Tab", "Shift+Tab", "Shift+Esc", "Ctrl+Up"]
    + ["Alt+" + c for c in "qwertyuiopsdfgjklzxvnm12345"]
    + ["Ctrl+" + c for c in "dfgjklnpqrstuvwxyz"]
)
# Letters, digits and signs: harmless at the menu and in effects (where they
# end the effect); typed into a number they change it.
TYPING_KEYS = list("defghijklmnopqrstuvwxyz0123456789-+.,;/=") + ["Space", "Backspace", "Shift+x", "Shift+7"]
# A press that gives nothing at all (Alt with a key that has no code).
NO_OP_KEYS = ["Alt+-", "Alt+.", "Alt+/"]


def parse_number_reply(line):
    """The reading of a ReadNumber reply: ('ok', value), ('redo', None) or ('overflow', None)."""
    stripped = line.strip(" ")
    if not stripped:
        return "ok", 0
    m = re.fullmatch(r"([+-]?)(\d*)(?:\.(\d*))?(?:[eEdD]([+-]?\d+))?", stripped)
    if not m or not ((m.group(2) or "") + (m.group(3) or "")):
        return "redo", None
    if re.search(r"[eEdD]", stripped) and not m.group(4):
        return "redo", None
    number = float(re.sub(r"[dD]", "e", stripped))
    if number != number or number < -32768.5 or number > 32767.5:
        return "overflow", None
    value = round(number)  # halves to even, as the program rounds
    if value < -32768 or value > 32767:
        return "overflow", None
    return "ok", value


def magnitude(v):
    return v if v == -32768 else abs(v)


class Storm:
    """Builds one storm script and the model of the program it drives."""

    def __init__(self, seed, minutes):
        self.rng = random.Random(seed)
        self.target_ms = minutes * 60_000
        self.elapsed_ms = 0.0
        self.lines = []
        self.tokens = []
        self.keys = 0
        self.file = list(INITIAL_SETTINGS)
        self.mem = list(INITIAL_SETTINGS)
        self.checkpoints = []
        self.stats = {"nests": 0, "deepest": 0, "past_bound": 0, "reruns": 0, "sessions": 0,
                      "nested_sessions": 0, "numbers": 0, "refused": 0, "saves": 0}

    # --- Tokens and time ---
    def key(self, token):
        self.tokens.append(token)
        self.keys += 1
        self.elapsed_ms += FRAME_MS

    def wait_ms(self, ms):
        ms = int(ms)
        if ms > 0:
            self.tokens.append("wait:%dms" % ms)
            self.elapsed_ms += ms

    def wait_frames(self, n):
        if n > 0:
            self.tokens.append("wait:%df" % n)
            self.elapsed_ms += n * FRAME_MS

    def short_wait(self):
        r = self.rng.random()
        if r < 0.35:
            return
        if r < 0.75:
            self.wait_frames(self.rng.randint(1, 20))
        else:
            self.wait_ms(self.rng.randint(100, 2000))

    def end_line(self):
        if self.tokens:
            self.lines.append(" ".join(self.tokens))
            self.tokens = []

    # --- Keys ---
    def modifiers(self):
        r = self.rng.random()
        if r < 0.6:
            return ""
        mods = [m for m in ("Shift+", "Ctrl+", "Alt+") if self.rng.random() < 0.5]
        return "".join(mods) or self.rng.choice(("Shift+", "Ctrl+", "Alt+"))

    def press_function_key(self, n):
        self.key(self.modifiers() + "F%d" % n)

    def harmless(self):
        return self.rng.choice(HARMLESS_KEYS)

    # --- Timing ---
    def slowest_key_check_ms(self):
        """A bound on the virtual time any effect may take between two looks for
        a key, for the settings the effects may be running with now."""
        delay = max(1, self.mem[0], self.file[0])
        interval = max(1, min(self.mem[1], self.file[1]))
        pause_us = 2 * delay
        prism_edge = (641 / interval + 1) * (800 + pause_us)  # 16 Color Prism, one edge
        wipe = 322 * (600 + pause_us)                           # Crazy Circles' wipe, Palette Prism
        night_pass = 340 * pause_us + 2_000_000                 # Night Moon: a wedge or plane pass
        return 1.5 * max(prism_edge, wipe, night_pass) / 1000 + 1000

    def settle(self, nests):
        """Ends `nests` nests of effects (each re-run of a pressed-again key is
        one more), back to the menu or the settings screen below them."""
        for _ in range(nests + 1):
            self.key(self.harmless())
        self.wait_ms((nests + 1) * self.slowest_key_check_ms())

    # --- Episodes ---
    def effect_nest(self, depth, held):
        """Presses function keys F1 to F10 on top of whatever runs (depth
        handlers, keys in `held` running). Returns (started, pending, deferred):
        keys whose handlers started, keys that start when the nest unwinds, and
        keys held below the nest that run only when their own handler ends."""
        started, pending, deferred = [], set(), set()
        for _ in range(self.rng.randint(1, 11)):
            k = self.rng.randint(1, 10)
            if k in held or depth >= MAX_DEPTH:
                # Held below the nest, or no room above the screen at all: it
                # waits until the handlers below have returned.
                deferred.add(k)
            elif k in started:
                pending.add(k)
                self.stats["reruns"] += 1
            elif depth + len(started) >= MAX_DEPTH:
                pending.add(k)
                self.stats["past_bound"] += 1
            else:
                started.append(k)
            self.press_function_key(k)
            if self.rng.random() < 0.1:
                self.key(self.rng.choice(NO_OP_KEYS))
            self.short_wait()
        self.stats["nests"] += 1
        self.stats["deepest"] = max(self.stats["deepest"], depth + len(started))
        return started, pending, deferred

    def reload_after(self, keys):
        # Every handler but F9's reads the file again when it ends.
        if any(k != 9 for k in keys):
            self.mem = list(self.file)

    def typed_reply(self, upper):
        """A reply to type: a number in range, out of range, overflowing or not
        a number at all."""
        r = self.rng.random()
        if r < 0.5:
            small = self.rng.randint(1, min(upper, 2000))
            v = self.rng.choice([small, small, small, self.rng.randint(1, upper), 1, upper])
            text = str(v)
            s = self.rng.random()
            if s < 0.1:
                text = "-" + text
            elif s < 0.15:
                text = "+" + text
            elif s < 0.2:
                text = "00" + text
            elif s < 0.25:
                text = "  " + text + " "
            elif s < 0.3 and v >= 10:
                text = "%g" % (v / 10) + "e1"
            elif s < 0.35:
                text = text + ".4"
            return text
        if r < 0.7:
            return self.rng.choice(["0", "", str(upper + 1), str(self.rng.randint(upper + 1, 32767)), "-32768",
                                    "-0", "0.4", "30001", "480"])
        if r < 0.85:
            return self.rng.choice(["40000", "32768", "-40000", "99999", "1e9", "1" * 300, "-32769"])
        return self.rng.choice(["x", "12x", "1 2", "-", ".", "e5", "--1", "1e", "+", "a", "1,5", "5-"])

    def type_line(self, reply, depth, held, pending, deferred):
        """Types reply with noise (ignored keys, a mistake taken back with
        Backspace, function keys that wait for the line) and Enter. Returns the
        line as the program reads it."""
        line = ""
        chars = list(reply)
        i = 0
        while i < len(chars):
            r = self.rng.random()
            if r < 0.05:
                self.key(self.harmless())  # ignored while typing
            elif r < 0.10:
                wrong = self.rng.choice("9x-")
                self.key(wrong)
                if len(line) < 255:
                    line += wrong
                self.key(self.rng.choice(["Backspace", "Ctrl+h"]))
                line = line[:-1]
            elif r < 0.14:
                k = self.rng.randint(1, 10)
                (deferred if k in held or depth >= MAX_DEPTH else pending).add(k)
                self.press_function_key(k)
            c = chars[i]
            if self.rng.random() < 0.3 and c != " " and len(chars) - i > 1:
                # A run of characters as one quoted string.
                j = i
                while j < len(chars) and chars[j] != " " and j - i < 20:
                    j += 1
                run = "".join(chars[i:j])
                self.key('"%s"' % run)
                self.keys += len(run) - 1
                self.elapsed_ms += (len(run) - 1) * FRAME_MS
                for ch in run:
                    if len(line) < 255:
                        line += ch
                i = j
                continue
            self.key("Space" if c == " " else c)
            if len(line) < 255:
                line += c
            i += 1
        self.key(self.rng.choice(["Enter", "Enter", "Enter", "Ctrl+m"]))
        return line

    def edit_value(self, letter, depth, held, deferred):
        field, upper = EDITS[letter.lower()]
        self.key(self.rng.choice([letter, letter.upper(), "Shift+" + letter]))
        self.wait_frames(self.rng.randint(0, 3))
        pending = set()
        tries = 0
        while True:
            tries += 1
            reply = self.typed_reply(upper) if tries < 5 else str(self.rng.randint(1, upper))
            line = self.type_line(reply, depth, held, pending, deferred)
            self.stats["numbers"] += 1
            outcome, value = parse_number_reply(line)
            if outcome != "ok":
                self.stats["refused"] += 1
                self.short_wait()
                continue
            v = magnitude(value)
            self.mem[field] = v
            in_range = 1 <= v <= upper
            if not in_range:
                self.stats["refused"] += 1
            if pending:
                # The keys pressed while typing start now, on top of the screen.
                self.settle(len(pending) + max(0, depth + len(pending) - MAX_DEPTH))
                self.reload_after(pending)
                pending = set()
            if in_range:
                # The screen blanks the input rows and shows the values before it
                # looks for a key again; a function key pressed meanwhile would
                # start on top of it and take the next key itself.
                self.wait_frames(self.rng.randint(8, 14))
                return
            self.short_wait()

    def settings_session(self, held_effects):
        """F11 (on top of the running effects in held_effects, or at the menu),
        edits, noise and nests, then Enter: the file is saved."""
        self.stats["sessions"] += 1
        if held_effects:
            self.stats["nested_sessions"] += 1
        self.press_function_key(11)
        self.wait_frames(self.rng.randint(8, 20))  # the screen draws itself first
        held = set(held_effects) | {11}
        depth = len(held)
        deferred = set()
        for _ in range(self.rng.randint(1, 5)):
            r = self.rng.random()
            if r < 0.55:
                self.edit_value(self.rng.choice("abc"), depth, held, deferred)
            elif r < 0.75:
                for _ in range(self.rng.randint(1, 6)):
                    self.key(self.rng.choice(HARMLESS_KEYS + [k for k in TYPING_KEYS if k != "Backspace"]))
                    self.short_wait()
            else:
                started, pending, more_deferred = self.effect_nest(depth, held)
                deferred |= more_deferred
                self.settle(1 + len(pending))
                self.reload_after(started + list(pending))
        self.key(self.rng.choice(["Enter", "Enter", "Ctrl+m"]))
        self.file = list(self.mem)
        self.stats["saves"] += 1
        return deferred

    def menu_episode(self):
        r = self.rng.random()
        if r < 0.5:
            started, pending, _ = self.effect_nest(0, set())
            if len(started) < MAX_DEPTH and self.rng.random() < 0.35:
                # The settings screen on top of the effects; Enter there ends them all.
                deferred = self.settings_session(started) | pending
                self.settle(len(deferred))
            else:
                self.settle(1 + len(pending))
            self.reload_after(started + list(pending))
        elif r < 0.8:
            deferred = self.settings_session(set())
            self.settle(len(deferred))
        else:
            for _ in range(self.rng.randint(1, 8)):
                self.key(self.rng.choice(HARMLESS_KEYS + TYPING_KEYS + NO_OP_KEYS))
                self.short_wait()
        self.wait_frames(2)
        name = "ckpt_%04d.txt" % len(self.checkpoints)
        self.tokens.append("text:" + name)
        self.checkpoints.append(name)
        self.end_line()

    def build(self):
        while self.elapsed_ms < self.target_ms:
            self.menu_episode()
        self.tokens.append("text:storm_end.txt")
        self.checkpoints.append("storm_end.txt")
        self.end_line()
        return "\n".join(self.lines) + "\n"


def settings_file_line(values):
    delay, interval, speed = values
    return "%d,%d,%d\r\n" % (delay, interval, speed)


def check_settings_file(data):
    """None when the file is one valid line, else what is wrong."""
    m = re.fullmatch(rb"(\d+),(\d+),(\d+)\r\n", data)
    if not m:
        return "not one line of three numbers and CR LF: %r" % data[:80]
    delay, interval, speed = (int(g) for g in m.groups())
    if not (1 <= delay <= 30000 and 1 <= interval <= 479 and 1 <= speed <= 479):
        return "values out of range: %r" % data
    return None


def run_storm(binary, seed, minutes, keep=None):
    storm = Storm(seed, minutes)
    script = storm.build()
    work = keep or tempfile.mkdtemp(prefix="glimpt-storm-")
    os.makedirs(work, exist_ok=True)
    problems = []
    try:
        with open(os.path.join(work, "storm.keys"), "w") as f:
            f.write(script)
        settings_path = os.path.join(work, "SAVEDELA.Y")
        with open(settings_path, "wb") as f:
            f.write(settings_file_line(INITIAL_SETTINGS).encode())
        result = run_measured([binary, "--headless", "--keys-file", "storm.keys"], work,
                              os.path.join(work, "stderr.txt"))
        code = result["exit"]
        with open(os.path.join(work, "stderr.txt"), "rb") as f:
            stderr = f.read()
        if code != 0:
            problems.append("exit code %d" % code)
        if stderr:
            problems.append("standard error not empty:\n" + stderr.decode(errors="replace")[-3000:])
        for i, name in enumerate(storm.checkpoints):
            path = os.path.join(work, name)
            if not os.path.exists(path):
                problems.append("checkpoint %s (line %d of storm.keys) was never reached: the program "
                                "ended early" % (name, i + 1))
                break
            with open(path, encoding="utf-8") as f:
                if "Glimpt 10 Screen Saver Program" not in f.read():
                    problems.append("checkpoint %s (line %d of storm.keys) does not show the main menu: a "
                                    "key went elsewhere than the storm's model expected (a fault, or effects "
                                    "now look for keys more rarely than slowest_key_check_ms allows)"
                                    % (name, i + 1))
                    break
        with open(settings_path, "rb") as f:
            data = f.read()
        bad = check_settings_file(data)
        if bad:
            problems.append("settings file: " + bad)
        elif data.decode() != settings_file_line(storm.file):
            problems.append("settings file holds %r, the storm saved %r"
                            % (data.decode(), settings_file_line(storm.file)))
        leftovers = [n for n in os.listdir(work) if n.startswith("SAVEDELA.Y.")]
        if leftovers:
            problems.append("temporary files left: %s" % leftovers)

        report = {"seed": seed, "virtual_minutes": round(storm.elapsed_ms / 60000, 1), "keys": storm.keys,
                  "episodes": len(storm.checkpoints) - 1}
        report.update(result)
        report.update({
            "settings": data.decode(errors="replace").strip(),
        })
        report.update(storm.stats)
        return problems, report
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    gen = sub.add_parser("generate", help="write a storm script to standard output")
    gen.add_argument("--seed", type=int, default=1)
    gen.add_argument("--minutes", type=float, default=5, help="virtual minutes")
    run = sub.add_parser("run", help="play a storm headless and check the outcome")
    run.add_argument("binary")
    run.add_argument("--seed", type=int, default=1)
    run.add_argument("--minutes", type=float, default=5, help="virtual minutes")
    run.add_argument("--keep", help="work in this directory and keep it")
    run.add_argument("--max-rss-mib", type=float, default=0, help="fail above this peak resident memory")
    run.add_argument("--flat", action="store_true", help="fail when resident memory grows over the run")
    args = parser.parse_args()

    if args.command == "generate":
        sys.stdout.write(Storm(args.seed, args.minutes).build())
        return 0
    problems, report = run_storm(os.path.abspath(args.binary), args.seed, args.minutes, args.keep)
    problems += memory_problems(report, args.max_rss_mib, args.flat)
    print(" ".join("%s=%s" % kv for kv in report.items()))
    for p in problems:
        print("FAULT: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

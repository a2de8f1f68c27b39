#!/usr/bin/env python3
"""What the web page costs under Xvfb, like for like: CPU in % of one core of
the whole browser (every process of its tree) and of the X server, at the
menu and while each effect runs, beside two references measured in turn
with it:
  floor:  the same browser showing an empty page whose canvas has the page's
          own size in device pixels (read from the page) and the page's own
          context options (read from its source) and changes one pixel at
          70 Hz: what a browser costs to show such a canvas at all;
  native: the program's own window sized to the page's picture, drawn by
          the same software scaler.
Each case is measured RUNS times, floor, page and native in turn, and
printed as the median with the spread (lowest-highest) of the runs. The
floor and the page are shown in turn in one browser (navigated from one to
the other), so that both see the same browser: a browser started afresh
costs more for its first seconds, and one browser's cost differs from the
next one's by more than a native window costs. The first floor is given
--warm-up seconds more; each floor and each page --settle seconds (after
its first frame) before --seconds of measuring. The
figure that counts is (page - floor) / native: what the page adds to the
browser's own cost, in native windows; it is given for each run (median
and spread) and from the medians of the three figures, which a browser's
unsteady cost from run to run moves less. Also the page's wake-ups a second
(each time the program was let run again), its time to its first frame and
the sizes of the page and of the WebAssembly inside it.

Everything is pinned: the X server to --xvfb-cpu, the browser's tree and
the native program to --cpus (pick cores that nothing else uses now).

  bench/web_cost.py [--seconds N] [--settle N] [--warm-up N] [--runs N] [--split] [--plain-floor]
                    [--cpus LIST] [--xvfb-cpu N]
                    [--page build-web/glimpt10.html] [--binary build/glimpt10] [SCREENS...]
                    (menu F1 ... F10; default all)

--plain-floor measures a second floor in the same turns, whose context is
only opaque (the page's before it asked for a desynchronized one), and
prints (page - that floor) / native beside.

--split also prints, for each screen, the medians of the floor's and the
page's CPU by process: the renderer, the gpu-process (which composits even
with --disable-gpu), the browser process, the rest, and the X server.

Goals: (page - floor) / native at most 1.5 for every effect; the still menu
without wake-ups."""
import argparse
import base64
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))
from cdp_pipe import Browser  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
SCREEN = (1280, 1024)

# Filled in with the page's canvas size in device pixels and in CSS pixels,
# and the options of the page's own context.
FLOOR_PAGE = """<!doctype html><title>Floor</title>
<style>html,body{{margin:0;height:100%;background:#000;display:flex;align-items:center;justify-content:center}}
canvas{{display:block;width:{css_width}px;height:{css_height}px}}</style>
<canvas width="{width}" height="{height}"></canvas><script>
var c = document.querySelector('canvas').getContext('2d', {options}), n = 0;
function frame() {{ c.fillStyle = (n++ & 1) ? '#000' : '#00a'; c.fillRect(n % {width}, 0, 1, 1); setTimeout(frame, 1000 / 70); }}
frame();
</script>"""


def descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(name))
            except OSError:
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return None


def process_kind(pid):
    """renderer, gpu-process, browser, ... of a browser's process. Chromium
    writes its processes' command lines again with blanks, not NULs."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            argv = f.read().replace(b"\0", b" ").decode(errors="replace").split()
    except OSError:
        return "gone"
    for arg in argv:
        if arg.startswith("--type="):
            return arg[len("--type="):]
    return "browser" if any("chrom" in os.path.basename(a) for a in argv[:1]) else "other"


def cpu_percent(root, xvfb_pid, seconds):
    """CPU of the tree under root plus the X server's over seconds, in % of
    one core: the total, and by process kind (with "Xvfb")."""
    tree = descendants(root)
    a = {pid: ticks(pid) for pid in tree}
    kinds = {pid: process_kind(pid) for pid in tree}
    ax = ticks(xvfb_pid)
    t0 = time.time()
    time.sleep(seconds)
    t1 = time.time()
    used = {}
    for pid, before in a.items():
        after = ticks(pid)
        if before is not None and after is not None:
            used[kinds[pid]] = used.get(kinds[pid], 0) + after - before
    for pid in descendants(root):  # processes started meanwhile
        if pid not in a and ticks(pid) is not None:
            kind = process_kind(pid)
            used[kind] = used.get(kind, 0) + ticks(pid)
    used["Xvfb"] = ticks(xvfb_pid) - ax
    split = {kind: n / TICKS / (t1 - t0) * 100 for kind, n in used.items()}
    return sum(split.values()), split


def chromium_argv(work, name, cpus):
    profile = os.path.join(work, "profile-" + name)
    shutil.rmtree(profile, ignore_errors=True)
    argv = ["taskset", "-c", cpus, shutil.which("chromium"), "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-default-apps", "--disable-gpu",
            "--user-data-dir=" + profile, "--window-position=0,0", f"--window-size={SCREEN[0]},{SCREEN[1]}"]
    if os.getuid() == 0:
        argv.append("--no-sandbox")
    return argv


def open_page(work, name, url, cpus):
    browser = Browser(chromium_argv(work, name, cpus) + [url], os.path.join(work, name + ".log"))
    deadline = time.time() + 30
    while time.time() < deadline:
        pages = [p for p in browser.pages() if p["url"].startswith("file:")]
        if pages:
            return browser, browser.attach(pages[0]["targetId"])
        time.sleep(0.1)
    browser.close()
    raise RuntimeError(f"the browser showed no page for {url}")


def wait_for(browser, session, expression, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = browser.evaluate(session, expression)
        if value:
            return value
        time.sleep(0.1)
    raise RuntimeError(f"the page never gave {expression}")


FIRST_FRAME = "(document.getElementById('first-frame-ms') || {}).textContent"
# Pages before the counter count none.
WAKE_UPS = "Module.glimpt.wakeUps === undefined ? null : Module.glimpt.wakeUps"


class Shown:
    """One browser that shows the floor and the page in turn."""

    def __init__(self, work, name, floor_url, cpus):
        self.floor_url = floor_url
        self.browser, self.session = open_page(work, name, floor_url, cpus)
        wait_for(self.browser, self.session, "document.title === 'Floor'")

    def go(self, url):
        self.browser.call("Page.navigate", {"url": url}, self.session)
        wait_for(self.browser, self.session, f"location.href === {url!r} && document.readyState === 'complete'")

    def measure_floor(self, settle, seconds, xvfb_pid, url=None):
        """CPU % (total, split) of the floor (or of another floor at url)."""
        self.go(url or self.floor_url)
        time.sleep(settle)
        return cpu_percent(self.browser.process.pid, xvfb_pid, seconds)

    def measure_page(self, url, settle, seconds, xvfb_pid):
        """CPU % (total, split), wake-ups a second and the first frame's time of the page at url."""
        self.go(url)
        first = wait_for(self.browser, self.session, FIRST_FRAME)
        time.sleep(settle)
        before, t0 = self.browser.evaluate(self.session, WAKE_UPS), time.time()
        cpu = cpu_percent(self.browser.process.pid, xvfb_pid, seconds)
        after, t1 = self.browser.evaluate(self.session, WAKE_UPS), time.time()
        return cpu, float("nan") if before is None else (after - before) / (t1 - t0), first

    def close(self):
        self.browser.close()


def canvas_size(work, page, cpus):
    """The page's canvas in device pixels, and the device pixel ratio."""
    browser, session = open_page(work, "probe", "file://" + page, cpus)
    try:
        wait_for(browser, session, FIRST_FRAME)
        return browser.evaluate(session, "[Module.canvas.width, Module.canvas.height, window.devicePixelRatio || 1]")
    finally:
        browser.close()


def measure_native(work, binary, args, size, settle, seconds, xvfb_pid, cpus):
    """The program's window moved to the corner and sized to size (the page's picture)."""
    env = dict(os.environ, SDL_VIDEODRIVER="x11")
    process = subprocess.Popen(["taskset", "-c", cpus, binary, "--renderer", "software"] + args, cwd=work, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Glimpt 10$"], capture_output=True,
                                text=True, timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowmove", window, "0", "0", "windowsize", window, str(size[0]), str(size[1])],
                       check=True, timeout=20)
        time.sleep(settle)
        return cpu_percent(process.pid, xvfb_pid, seconds)[0]
    finally:
        process.terminate()
        process.wait()


def start_xvfb(cpu):
    """An X server of its own; tried again when the display it reports takes no client."""
    for _ in range(5):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["taskset", "-c", cpu, "Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"], pass_fds=(write_fd,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        # The server writes the number and its line end apart, and dies when
        # the pipe is closed between them (seen with everything on one core).
        text = b""
        while not text.endswith(b"\n"):
            chunk = os.read(read_fd, 64)
            if not chunk:
                break
            text += chunk
        os.close(read_fd)
        number = text.decode().strip()
        os.environ["DISPLAY"] = ":" + number
        if number and subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0:
            return xvfb
        xvfb.terminate()
        xvfb.wait()
        time.sleep(1)
    raise RuntimeError("could not start Xvfb")


PLAIN_CONTEXT = "{alpha: false}"


def page_context(page):
    """The options the page gives its canvas's context, as its source writes them."""
    with open(page, errors="replace") as f:
        found = re.search(r"getContext\('2d', (\{[^}]*\})\)", f.read())
    if not found:
        raise RuntimeError(f"{page}: no getContext('2d', {{...}}) found")
    return found.group(1)


def print_sizes(page):
    with open(page, "rb") as f:
        html = f.read()
    found = re.search(rb"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)", html)
    print(f"page: {len(html)} bytes, {len(gzip.compress(html, 9))} gzipped")
    if found:
        wasm = base64.b64decode(found.group(1))
        print(f"wasm: {len(wasm)} bytes, {len(gzip.compress(wasm, 9))} gzipped")


def spread(values, digits=1):
    """The median and the spread of the runs: 12.3 (11.9-12.8)."""
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def print_splits(splits):
    kinds = ["renderer", "gpu-process", "browser", "Xvfb"]
    print("CPU by process, median of the runs: floor / page")
    print(f"{'screen':7} " + " ".join(f"{k:>14}" for k in kinds + ["rest"]))
    for screen, floor_splits, page_splits in splits:
        def median(runs, kind):
            if kind == "rest":
                return statistics.median(sum(v for k, v in run.items() if k not in kinds) for run in runs)
            return statistics.median(run.get(kind, 0) for run in runs)
        print(f"{screen:7} " + " ".join(f"{median(floor_splits, k):6.1f} /{median(page_splits, k):6.1f}"
                                          for k in kinds + ["rest"]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=12)
    # Long enough for the browser to have compiled the WebAssembly at its top tier.
    parser.add_argument("--settle", type=float, default=6)
    # A browser just started costs more for its first ten seconds or so.
    parser.add_argument("--warm-up", type=float, default=15)
    parser.add_argument("--split", action="store_true", help="also the CPU by process")
    parser.add_argument("--plain-floor", action="store_true", help="also a floor whose context is only opaque")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cpus", default="11-13", help="cores of the browser and of the native program")
    parser.add_argument("--xvfb-cpu", default="14", help="the X server's core")
    parser.add_argument("--page", default=os.path.join(HERE, "..", "build-web", "glimpt10.html"))
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build", "glimpt10"))
    parser.add_argument("screens", nargs="*")
    options = parser.parse_args()
    screens = options.screens or ["menu"] + [f"F{n}" for n in range(1, 11)]
    page = os.path.realpath(options.page)
    binary = os.path.realpath(options.binary)

    print_sizes(page)
    work = tempfile.mkdtemp(prefix="glimpt-web-cost-")
    with open(os.path.join(work, "SAVEDELA.Y"), "w", newline="") as f:
        f.write("1000,20,5\r\n")
    xvfb = start_xvfb(options.xvfb_cpu)
    try:
        width, height, ratio = canvas_size(work, page, options.cpus)
        context = page_context(page)
        for name, options_text in (("floor", context), ("plain-floor", PLAIN_CONTEXT)):
            with open(os.path.join(work, name + ".html"), "w") as f:
                f.write(FLOOR_PAGE.format(width=width, height=height, css_width=width / ratio, css_height=height / ratio,
                                          options=options_text))
        print(f"floor context {context}" + (f"; plain floor {PLAIN_CONTEXT}" if options.plain_floor else ""))
        load = os.getloadavg()
        print(f"canvas {width} x {height} device pixels (ratio {ratio}); browser and native on cores {options.cpus},"
              f" Xvfb on {options.xvfb_cpu}; {options.runs} runs of {options.seconds:g} s; load {load[0]:.1f}")
        print("CPU in % of one core, X server included: median (lowest-highest)")
        print(f"{'screen':7} {'floor':>17} {'page':>17} {'native':>17} {'(page-floor)/native':>21} {'of medians':>10}"
              f" {'wake-ups/s':>11} {'first ms':>9}")
        splits = []
        for screen in screens:
            query = "" if screen == "menu" else "?effect=" + screen
            floors, pages, natives, ratios, wakes, firsts = [], [], [], [], [], []
            plains, plain_ratios = [], []
            floor_splits, page_splits = [], []
            shown = Shown(work, screen, "file://" + work + "/floor.html", options.cpus)
            try:
                time.sleep(options.warm_up)
                for _ in range(options.runs):
                    cpu, split = shown.measure_floor(options.settle, options.seconds, xvfb.pid)
                    floors.append(cpu)
                    floor_splits.append(split)
                    if options.plain_floor:
                        plains.append(shown.measure_floor(options.settle, options.seconds, xvfb.pid,
                                                          "file://" + work + "/plain-floor.html")[0])
                    (cpu, split), wake_ups, first = shown.measure_page("file://" + page + query, options.settle,
                                                                       options.seconds, xvfb.pid)
                    pages.append(cpu)
                    page_splits.append(split)
                    wakes.append(wake_ups)
                    firsts.append(int(first))
                    natives.append(measure_native(work, binary, [] if screen == "menu" else ["--effect", screen],
                                                  (width, height), options.settle, options.seconds, xvfb.pid,
                                                  options.cpus))
                    ratios.append((pages[-1] - floors[-1]) / max(natives[-1], 0.1))
                    if options.plain_floor:
                        plain_ratios.append((pages[-1] - plains[-1]) / max(natives[-1], 0.1))
            finally:
                shown.close()
            splits.append((screen, floor_splits, page_splits))
            # A still menu changes nothing: the floor's animated canvas is no reference for it.
            ratio = "-" if screen == "menu" else spread(ratios, 2)
            of_medians = "-" if screen == "menu" else (
                f"{(statistics.median(pages) - statistics.median(floors)) / max(statistics.median(natives), 0.1):.2f}")
            print(f"{screen:7} {spread(floors):>17} {spread(pages):>17} {spread(natives):>17} {ratio:>21} {of_medians:>10}"
                  f" {spread(wakes):>11} {statistics.median(firsts):9.0f}", flush=True)
            if options.plain_floor and screen != "menu":
                plain_of_medians = ((statistics.median(pages) - statistics.median(plains)) /
                                    max(statistics.median(natives), 0.1))
                print(f"{'':7} plain floor {spread(plains)}: (page - plain floor) / native {spread(plain_ratios, 2)},"
                      f" of medians {plain_of_medians:.2f}", flush=True)
        if options.split:
            print_splits(splits)
        print(f"load at the end {os.getloadavg()[0]:.1f}")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""What the web page costs under Xvfb, against the native window on the same
display and against an empty page animating a canvas at 70 Hz (the floor a
browser cannot go below): CPU in % of one core of the whole browser (every
process of its tree) or of the program, and of the X server, at the menu and
while each effect runs. Also the page's time to its first frame and the
sizes of the page and of the WebAssembly inside it, plain and gzipped.

  bench/web_cost.py [--seconds N] [--page build-web/glimpt10.html]
                    [--binary build/glimpt10] [SCREENS...]   (menu F1 ... F10)

Goal: the page no more than twice the native window's CPU for any effect,
and the menu idle."""
import argparse
import base64
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))
from cdp_pipe import Browser  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
WINDOW = ("1280", "1024")

FLOOR_PAGE = """<!doctype html><title>Floor</title>
<style>html,body{margin:0;height:100%;background:#000}canvas{display:block;margin:auto;width:1280px;height:960px}</style>
<canvas width="640" height="480"></canvas><script>
var c = document.querySelector('canvas').getContext('2d'), n = 0;
function frame() { c.fillStyle = (n++ & 1) ? '#000' : '#00a'; c.fillRect(n % 640, 0, 1, 1); setTimeout(frame, 1000 / 70); }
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


def cpu_percent(root, xvfb_pid, seconds):
    """CPU of the tree under root and of the X server over seconds, in % of one core."""
    tree = descendants(root)
    a = {pid: ticks(pid) for pid in tree}
    ax = ticks(xvfb_pid)
    t0 = time.time()
    time.sleep(seconds)
    t1 = time.time()
    used = 0
    for pid, before in a.items():
        after = ticks(pid)
        if before is not None and after is not None:
            used += after - before
    for pid in descendants(root):  # processes started meanwhile
        if pid not in a and ticks(pid) is not None:
            used += ticks(pid)
    return used / TICKS / (t1 - t0) * 100, (ticks(xvfb_pid) - ax) / TICKS / (t1 - t0) * 100


def chromium_argv(work, name):
    profile = os.path.join(work, "profile-" + name)
    shutil.rmtree(profile, ignore_errors=True)
    argv = [shutil.which("chromium"), "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-default-apps", "--disable-gpu",
            "--user-data-dir=" + profile, "--window-position=0,0", f"--window-size={WINDOW[0]},{WINDOW[1]}"]
    if os.getuid() == 0:
        argv.append("--no-sandbox")
    return argv


def measure_browser(work, name, url, settle, seconds, xvfb_pid, first_frame=False):
    log = open(os.path.join(work, name + ".log"), "w")
    browser = Browser(chromium_argv(work, name) + [url], stdout=log, stderr=log)
    try:
        first = None
        if first_frame:
            deadline = time.time() + 30
            while time.time() < deadline and first is None:
                pages = [p for p in browser.pages() if p["url"].startswith("file:")]
                if pages:
                    session = browser.attach(pages[0]["targetId"])
                    first = browser.evaluate(session, "(document.getElementById('first-frame-ms') || {}).textContent")
                time.sleep(0.1)
        time.sleep(settle)
        return cpu_percent(browser.process.pid, xvfb_pid, seconds) + (first,)
    finally:
        browser.close()


def measure_native(work, binary, args, settle, seconds, xvfb_pid):
    env = dict(os.environ, SDL_VIDEODRIVER="x11")
    process = subprocess.Popen([binary] + args, cwd=work, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        return cpu_percent(process.pid, xvfb_pid, seconds)
    finally:
        process.terminate()
        process.wait()


def start_xvfb(work):
    """An X server of its own; tried again when the display it reports takes no client."""
    for _ in range(5):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten",
                                 "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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


def print_sizes(page):
    with open(page, "rb") as f:
        html = f.read()
    found = re.search(rb"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)", html)
    print(f"page: {len(html)} bytes, {len(gzip.compress(html, 9))} gzipped")
    if found:
        wasm = base64.b64decode(found.group(1))
        print(f"wasm: {len(wasm)} bytes, {len(gzip.compress(wasm, 9))} gzipped")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--settle", type=float, default=3)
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
    with open(os.path.join(work, "floor.html"), "w") as f:
        f.write(FLOOR_PAGE)
    xvfb = start_xvfb(work)
    try:
        floor, floor_x, _ = measure_browser(work, "floor", "file://" + work + "/floor.html", options.settle,
                                            options.seconds, xvfb.pid)
        print(f"floor (empty page, canvas at 70 Hz): browser {floor:.1f} %, Xvfb {floor_x:.1f} %")
        print(f"{'screen':8} {'page %':>8} {'+Xvfb':>7} {'native %':>9} {'+Xvfb':>7} {'ratio':>6} {'first frame ms':>15}")
        for screen in screens:
            query = "" if screen == "menu" else "?effect=" + screen
            web, web_x, first = measure_browser(work, screen, "file://" + page + query, options.settle,
                                                options.seconds, xvfb.pid, first_frame=True)
            native, native_x = measure_native(work, binary, [] if screen == "menu" else ["--effect", screen],
                                              options.settle, options.seconds, xvfb.pid)
            ratio = (web + web_x) / max(native + native_x, 0.1)
            print(f"{screen:8} {web:8.1f} {web_x:7.1f} {native:9.1f} {native_x:7.1f} {ratio:6.2f} {first or '-':>15}",
                  flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

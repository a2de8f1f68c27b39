"""Real key events (xdotool, through the X server) into headful Chromium
showing the web page: each key must reach the program, and the browser must
do none of its own actions (help tab, find bar, reload, caret browsing
dialog, full screen, developer tools). A plain page first shows that the
same keys, not taken by a page, do set off the browser's actions, so the
checks can see them. Then a tab hidden for a while goes on at its pace
when shown again: virtual time skipped the hidden time instead of stopping
or racing through it afterwards.

Usage: web_keys_check.py CHROMIUM PAGE_PATH WORK_DIR NATIVE_PAUSES [--no-sandbox]
NATIVE_PAUSES: the Pause calls of the native program for HIDDEN_RUN_KEYS."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp_pipe import Browser, BrowserClosed  # noqa: E402

chromium, page, work, native_pauses = sys.argv[1:5]
native_pauses = int(native_pauses)
extra_flags = sys.argv[5:]
HIDDEN_RUN_QUERY = "?effect=F9&clock=12:00:00&trace=1&keys=wait%3A12s%20quit"
HIDDEN_SECONDS = 5
failures = []


def report_closed_browser(kind, error, trace):
    """A browser gone is told in its own words, not as a trace of this script."""
    if issubclass(kind, BrowserClosed):
        print(f"FAIL: {error}", file=sys.stderr)
    else:
        sys.__excepthook__(kind, error, trace)


sys.excepthook = report_closed_browser


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def open_browser(url, profile):
    flags = ["--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-default-apps", "--disable-gpu", "--user-data-dir=" + profile, "--window-position=0,0",
             "--window-size=1024,768"] + extra_flags
    browser = Browser([chromium] + flags + [url], os.path.join(work, os.path.basename(profile) + ".log"))
    deadline = time.time() + 30
    while time.time() < deadline:
        pages = [p for p in browser.pages() if p["url"].startswith("file:")]
        if pages:
            return browser, browser.attach(pages[0]["targetId"])
        time.sleep(0.2)
    raise RuntimeError("the browser showed no page")


def wait_for(browser, session, expression, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if browser.evaluate(session, expression):
            return True
        time.sleep(0.2)
    return False


def focus_browser_window(browser):
    windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "chromium"],
                             capture_output=True, text=True, timeout=30).stdout.split()
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]], check=True, timeout=30)


# What shows that the browser acted on a key: another tab or developer
# tools, a new page load, the focus taken by the find bar or a dialog, the
# viewport grown or shrunk by full screen or docked developer tools.
STATE = ("JSON.stringify({mark: window.glimptTestMark, focus: document.hasFocus(),"
         " size: innerWidth + 'x' + innerHeight})")


def browser_state(browser):
    pages = browser.pages()
    if len(pages) != 1:
        return {"pages": [p["url"] for p in pages]}
    session = browser.attach(pages[0]["targetId"])
    return {"pages": 1, "page": browser.evaluate(session, STATE)}


def press(key):
    subprocess.run(["xdotool", "key", key], check=True, timeout=30)
    time.sleep(1.0)


# --- The control: a plain page leaves F3 to the browser (the find bar takes the focus).
plain = os.path.join(work, "plain.html")
with open(plain, "w") as f:
    f.write("<!doctype html><title>Plain page</title><p>A page that keeps no key for itself.</p>")
browser, session = open_browser("file://" + plain, os.path.join(work, "plain-profile"))
try:
    browser.evaluate(session, "window.glimptTestMark = 1")
    focus_browser_window(browser)
    before = browser_state(browser)
    press("F3")
    after = browser_state(browser)
    if before == after:
        fail(f"on a plain page F3 changed nothing the checks can see ({after}): they would miss the browser's actions")
finally:
    browser.close()

# --- The page: every key is the program's.
browser, session = open_browser("file://" + page + "?trace=1", os.path.join(work, "page-profile"))
try:
    if not wait_for(browser, session, "!!document.getElementById('first-frame-ms')"):
        raise RuntimeError("the page drew no picture")
    browser.evaluate(session, "window.glimptTestMark = 1")
    focus_browser_window(browser)
    time.sleep(1.0)
    start = browser_state(browser)
    # F12 means nothing at the menu; F11 opens the settings screen, whose
    # Enter saves and returns to the menu, where Enter ends the program.
    for key, then in (("F1", "Escape"), ("F3", "Escape"), ("F5", "Escape"), ("F7", "Escape"), ("F12", None),
                      ("F11", "Return")):
        press(key)
        state = browser_state(browser)
        if state != start:
            fail(f"{key}: the browser acted on it: {state}, not {start}")
            break
        if then:
            press(then)
    # The row of on-screen keys: F2 starts its effect, Esc ends it.
    for key in ("F2", "Escape"):
        browser.evaluate(session, f"document.querySelector('#keys button[data-key=\"{key}\"]')"
                                  ".dispatchEvent(new PointerEvent('pointerdown', {bubbles: true, cancelable: true}))")
        time.sleep(1.0)
    press("Return")
    if not wait_for(browser, session, "document.getElementById('exit').textContent !== ''", 10):
        fail("the program did not end on Enter at the menu")
    else:
        code = browser.evaluate(session, "document.getElementById('exit').textContent")
        trace = browser.evaluate(session, "(document.getElementById('trace') || {}).textContent || ''")
        with open(os.path.join(work, "trace.txt"), "w") as f:
            f.write(trace)
        if code != "0":
            fail(f"the page ended with exit code {code}")
        for n in (1, 3, 5, 7, 11):
            if f"Handler F{n} begin\n" not in trace:
                fail(f"F{n} did not reach the program (no 'Handler F{n} begin' in the trace)")
        if "Handler F2 begin\n" not in trace:
            fail("the on-screen F2 key did not reach the program")
        if 'PollKey "\\x00\\x86"\n' not in trace:
            fail("F12 did not reach the program (no PollKey of its code at the menu)")
        if "SaveSettings " not in trace:
            fail("Enter on the settings screen did not save")
finally:
    browser.close()

# --- A hidden tab: another tab in front for HIDDEN_SECONDS of a 12 s run.
browser, session = open_browser("file://" + page + HIDDEN_RUN_QUERY, os.path.join(work, "hidden-profile"))
try:
    if not wait_for(browser, session, "!!document.getElementById('first-frame-ms')"):
        raise RuntimeError("the page drew no picture")
    start = time.time()
    time.sleep(3)
    shown_target = [p for p in browser.pages() if p["url"].startswith("file:")][0]["targetId"]
    other = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
    time.sleep(0.5)
    if not browser.evaluate(session, "document.hidden"):
        fail("a tab in front did not hide the page")
    time.sleep(HIDDEN_SECONDS)
    browser.call("Target.activateTarget", {"targetId": shown_target})
    browser.call("Target.closeTarget", {"targetId": other})
    if not wait_for(browser, session, "document.getElementById('exit').textContent !== ''", 30):
        fail("the run did not end after the tab was shown again")
    else:
        seconds = time.time() - start
        trace = browser.evaluate(session, "(document.getElementById('trace') || {}).textContent || ''")
        pauses = trace.count("\nPause ")
        # Stopped while hidden, the run would last 5 s longer; raced through
        # afterwards, it would make all the native run's pauses.
        if seconds > 12 + HIDDEN_SECONDS - 2:
            fail(f"the run took {seconds:.1f} s of real time: virtual time stopped while the tab was hidden")
        if pauses > native_pauses * 0.8:
            fail(f"{pauses} pauses of the native run's {native_pauses}: the hidden time was raced through")
        print(f"hidden tab: the 12 s run took {seconds:.1f} s, {pauses} of {native_pauses} pauses")
finally:
    browser.close()

if failures:
    sys.exit(1)
print("web page (real keys): all checks passed")

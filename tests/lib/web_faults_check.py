"""The web page under faults, in headless Chromium driven over its pipe:

- a link of 60,000 shot: steps ends at once with the page's refusal (exit
  2) instead of holding the tab for minutes;
- a settings entry in the browser's storage that the program cannot read
  still stops the program with its own failure report (exit 1), and the page
  names the entry in the browser's local storage and offers "Reset the
  settings", which puts back 1000,20,5 and starts the page again; the bad
  entry is not written over until then;
- a saved entry stays as it was through runs that never save (setting
  overrides, effects, a failed start).

Usage: web_faults_check.py CHROMIUM PAGE_PATH WORK_DIR [--no-sandbox]"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp_pipe import Browser, BrowserClosed  # noqa: E402

chromium, page, work = sys.argv[1:4]
extra_flags = sys.argv[4:]
ENTRY = "glimpt10/SAVEDELA.Y"
SHIPPED = "1000,20,5\r\n"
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


def js(text):
    """text as a JavaScript string literal."""
    return "'" + "".join(c if c.isalnum() or c in " ,.:" else "\\u%04x" % ord(c) for c in text) + "'"


class Page:
    def __init__(self):
        flags = ["--headless", "--no-first-run", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-default-apps", "--disable-gpu",
                 "--user-data-dir=" + os.path.join(work, "profile")] + extra_flags
        self.browser = Browser([chromium] + flags + ["about:blank"], os.path.join(work, "browser.log"))
        deadline = time.time() + 30
        while not self.browser.pages():
            if time.time() > deadline:
                raise RuntimeError("the browser showed no page")
            time.sleep(0.2)
        self.session = self.browser.attach(self.browser.pages()[0]["targetId"])
        self.browser.call("Runtime.enable", session=self.session)

    def evaluate(self, expression):
        return self.browser.evaluate(self.session, expression)

    def wait_for(self, expression, seconds):
        """True once expression holds; a page between two documents answers nothing."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                if self.evaluate(expression):
                    return True
            except RuntimeError:
                pass
            time.sleep(0.1)
        return False

    def wait_for_end(self, seconds=60):
        """The exit code of the document that replaced the marked one, or None."""
        if not self.wait_for("!window.glimptTestMark && !!document.getElementById('exit') &&"
                             " document.getElementById('exit').textContent !== ''", seconds):
            return None
        return self.evaluate("document.getElementById('exit').textContent")

    def load(self, query, seconds=60):
        """Opens the page with query and returns its exit code once it ended, or None."""
        self.evaluate("window.glimptTestMark = 1")
        self.browser.events.clear()
        self.browser.call("Page.navigate", {"url": "file://" + page + query}, self.session)
        return self.wait_for_end(seconds)

    def console(self):
        """What the page wrote to its console since it was opened."""
        return [" ".join(str(a.get("value", "")) for a in e["params"]["args"]) for e in self.browser.events
                if e.get("method") == "Runtime.consoleAPICalled"]

    def entry(self):
        return self.evaluate(f"window.localStorage.getItem({js(ENTRY)})")

    def set_entry(self, text):
        self.evaluate(f"window.localStorage.setItem({js(ENTRY)}, {js(text)})")

    def text(self, element_id):
        return self.evaluate(f"(document.getElementById({js(element_id)}) || {{}}).textContent || ''")

    def shown(self, element_id):
        return self.evaluate(f"!!document.getElementById({js(element_id)}) &&"
                             f" !document.getElementById({js(element_id)}).hidden")

    def close(self):
        self.browser.close()


view = Page()
try:
    # The page's origin gets its shipped settings at the first load.
    if view.load("?speed=max&keys=quit") != "0" or view.entry() != SHIPPED:
        fail(f"a first load did not end well with the shipped settings (entry {view.entry()!r})")

    # --- A link of 60,000 shot: steps.
    started = time.time()
    code = view.load("?speed=max&keys=" + "shot:a%20" * 60000, 120)
    seconds = time.time() - started
    line = view.text("line")
    print(f"60,000 shot: steps: exit {code} after {seconds:.1f} s: {line}")
    if code != "2" or "60000 shot: and text: steps" not in line or "at most 1000" not in line:
        fail(f"60,000 shot: steps: exit {code}, '{line}': not the page's refusal")

    # --- Stored settings the program cannot read: its failure, the entry
    # named, kept, and put right by the button.
    cases = [("99999,20,5\r\n", "Overflow"), ("", "Input past end of file"),
             ("1000,20", "Input past end of file"), ("\xff\xfe1\x000\x000\x000\x00", "File is UTF-16 text, not ASCII")]
    for bad, failure in cases:
        name = repr(bad)
        view.set_entry(bad)
        code = view.load("?speed=max&trace=1&keys=quit")
        if code != "1":
            fail(f"{name}: the page ended with {code}, not the failure's 1")
        if not any(failure + " in module SHELL" in m for m in view.console()):
            fail(f"{name}: no failure report '{failure} in module SHELL' on the console: {view.console()}")
        problem = view.text("settings-problem-text")
        if not view.shown("settings-problem") or not view.shown("reset-settings"):
            fail(f"{name}: the page offers no way out")
            continue
        for words in ("local storage", ENTRY, failure, "Reset the settings", "1000,20,5"):
            if words not in problem:
                fail(f"{name}: the report does not say '{words}': {problem}")
        if view.entry() != bad:
            fail(f"{name}: the entry was written over before the reset: {view.entry()!r}")
        # The button: the shipped settings, and the page starts again with them.
        view.evaluate("window.glimptTestMark = 1; document.getElementById('reset-settings').click()")
        code = view.wait_for_end()
        if code != "0" or view.entry() != SHIPPED or "LoadSettings 1000 20 5\n" not in view.text("trace"):
            fail(f"{name}: after the reset: exit {code}, entry {view.entry()!r}")
        if view.shown("settings-problem"):
            fail(f"{name}: the report stays after the reset")

    # --- Without a key script the failure report waits for a key: the way
    # out is offered meanwhile.
    view.set_entry("x,y\r\n")
    view.evaluate("window.glimptTestMark = 1")
    view.browser.call("Page.navigate", {"url": "file://" + page}, view.session)
    if not view.wait_for("!window.glimptTestMark && !!document.getElementById('settings-problem') &&"
                         " !document.getElementById('settings-problem').hidden", 30):
        fail("a page waiting on its failure report offers no way out")
    elif view.text("exit") != "":
        fail(f"the page without a key script ended with {view.text('exit')} instead of waiting for a key")
    else:
        view.evaluate("window.glimptTestMark = 1; document.getElementById('reset-settings').click()")
        if not view.wait_for("!window.glimptTestMark && !!document.getElementById('first-frame-ms')", 30):
            fail("the page did not start again after the reset")
        elif view.entry() != SHIPPED or view.shown("settings-problem"):
            fail(f"after the reset of a waiting page: entry {view.entry()!r}")

    # --- Runs that never save leave a saved entry as it was.
    saved = "250,20,33\r\n"
    view.set_entry(saved)
    for query in ("?speed=max&trace=1&delay=7&color-speed=9&keys=wait%3A1s%20F9%20wait%3A1s%20Esc%20wait%3A10f%20quit",
                  "?speed=max&trace=1&effect=F2&keys=wait%3A1s",
                  "?speed=max&keys=wait%3Axs"):
        code = view.load(query)
        if view.entry() != saved:
            fail(f"{query}: the saved entry became {view.entry()!r}")
        if "trace=1" in query and "LoadSettings 250 20 33\n" not in view.text("trace"):
            fail(f"{query}: the run did not read the saved settings")
        if view.shown("settings-problem"):
            fail(f"{query}: readable settings reported as unreadable")
finally:
    view.close()

if failures:
    sys.exit(1)
print("web page faults: all checks passed")

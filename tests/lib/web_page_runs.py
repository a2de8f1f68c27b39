"""Opens the web page once for each query read from standard input, one
after another in one headless browser, and prints for each what the page
showed when it ended: the exit code and the message, separated by a tab.

Usage: web_page_runs.py PAGE_PATH LOG_PATH CHROMIUM [BROWSER_FLAG...] <QUERIES"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp_pipe import Browser  # noqa: E402

page, log_path = sys.argv[1:3]
browser = Browser([sys.argv[3], "--headless"] + sys.argv[4:] + ["about:blank"], log_path)
try:
    deadline = time.time() + 30
    pages = []
    while not pages and time.time() < deadline:
        pages = browser.pages()
        time.sleep(0.1)
    session = browser.attach(pages[0]["targetId"])
    for query in sys.stdin.read().splitlines():
        url = "file://" + page + "?" + query
        browser.call("Page.navigate", {"url": url}, session)
        # The new page's own result: its URL is the one asked for, and it has ended.
        probe = ("(location.href === %s && document.getElementById('exit') && "
                 "document.getElementById('exit').textContent !== '') ? "
                 "[document.getElementById('exit').textContent, document.getElementById('message').textContent] : null"
                 ) % json.dumps(url)
        result = None
        deadline = time.time() + 60
        while result is None and time.time() < deadline:
            try:
                result = browser.evaluate(session, probe)
            except RuntimeError:
                result = None  # the page between two documents
            if result is None:
                time.sleep(0.05)
        exit_code, message = result if result else ("none", "")
        print(exit_code + "\t" + message.replace("\n", " "), flush=True)
finally:
    browser.close()

"""A browser driven through the DevTools protocol over a pipe
(--remote-debugging-pipe): no network port and no WebSocket library needed.
Messages are JSON texts ended by a NUL byte; the browser reads fd 3 and
writes fd 4."""
import fcntl
import json
import os
import subprocess


class BrowserClosed(EOFError):
    """The browser ended, or closed its end of the pipe, before it answered."""


def log_tail(path, lines=8):
    """The last lines of the browser's log, without the D-Bus complaints it
    makes on any machine without a desktop session."""
    try:
        with open(path, errors="replace") as log:
            text = [line.rstrip("\n") for line in log if "dbus" not in line]
    except OSError as error:
        return [f"(no log: {error})"]
    return text[-lines:] or ["(its log is empty)"]


class Browser:
    """argv: the browser and its flags; log_path: the file that takes what
    it prints, quoted when it goes away."""

    def __init__(self, argv, log_path):
        self.log_path = log_path
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # Out of the way of 3 and 4, which the redirections below fill.
        to_browser_r, from_browser_w = (self._high(fd) for fd in (to_browser_r, from_browser_w))
        # The browser's fd 3 and 4, by way of a shell's redirections.
        shell = f'exec "$@" 3<&{to_browser_r} 4>&{from_browser_w} {to_browser_r}<&- {from_browser_w}>&-'
        with open(log_path, "w") as log:
            self.process = subprocess.Popen(["bash", "-c", shell, "browser"] + argv + ["--remote-debugging-pipe"],
                                            pass_fds=(to_browser_r, from_browser_w), stdout=log, stderr=log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []

    @staticmethod
    def _high(fd):
        high = fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
        os.close(fd)
        return high

    def _read_message(self):
        while b"\0" not in self._buffer:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                raise BrowserClosed(self._closed_message())
            self._buffer += chunk
        text, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(text)

    def _closed_message(self):
        try:
            code = f"exit code {self.process.wait(timeout=10)}"
        except subprocess.TimeoutExpired:
            code = "still running"
        lines = "\n".join("  | " + line for line in log_tail(self.log_path))
        return f"the browser closed its pipe ({code}); its last lines:\n{lines}"

    def call(self, method, params=None, session=None):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def pages(self):
        return [t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page"]

    def attach(self, target_id):
        return self.call("Target.attachToTarget", {"targetId": target_id, "flatten": True})["sessionId"]

    def evaluate(self, session, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def close(self):
        try:
            self.call("Browser.close")
        except (EOFError, OSError, RuntimeError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

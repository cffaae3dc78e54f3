"""A headless Chromium driven through the DevTools protocol over a pipe
(--remote-debugging-pipe), with nothing but the Python standard library.

    with Browser() as b:
        page = b.new_page()
        page.open("file:///tmp/web/index.html?q=zip")
        page.value("document.title")

The browser runs with a profile of its own, no network (every request that
is not a file is refused, and the page's network is emulated offline), and
every request a page makes is kept in page.requests.
"""

import json
import select
import os
import shutil
import subprocess
import tempfile
import time


def find_chromium():
    """The browser's path, or None when none is installed."""
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class ProtocolError(Exception):
    pass


class Browser:
    def __init__(self, width=1200, height=800):
        self.exe = find_chromium()
        if self.exe is None:
            raise ProtocolError("no chromium")
        self.profile = tempfile.mkdtemp(prefix="koram-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # Out of the way of 3 and 4, which the browser reads and writes.
        high_r = os.dup2(to_browser_r, 100)
        high_w = os.dup2(from_browser_w, 101)
        os.close(to_browser_r)
        os.close(from_browser_w)

        def pipes():
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        args = [
            self.exe, "--headless", "--remote-debugging-pipe", "--no-sandbox",
            "--disable-gpu", "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-extensions", "--mute-audio",
            # No network: no name resolves and every connection goes to a
            # port where nothing listens.
            "--host-resolver-rules=MAP * ~NOTFOUND",
            "--proxy-server=127.0.0.1:9",
            "--user-data-dir=" + self.profile,
            "--window-size=%d,%d" % (width, height),
            "about:blank",
        ]
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL,
                                     preexec_fn=pipes, close_fds=False)
        os.close(high_r)
        os.close(high_w)
        self._next_id = 0
        self._buffer = b""
        self._events = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            os.close(self._to_browser)
        except OSError:
            pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\0" not in self._buffer:

            left = deadline - time.monotonic()
            if left <= 0:
                raise ProtocolError("the browser did not answer in %gs" % timeout)
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise ProtocolError("the browser ended")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None, timeout=60):
        self._next_id += 1
        ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]
        while True:
            reply = self._read_message(timeout)
            if reply.get("id") == ident:
                if "error" in reply:
                    raise ProtocolError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self._events.append(reply)

    def wait_event(self, method, session=None, timeout=60):
        """The first event of that method (kept or still to come)."""
        deadline = time.monotonic() + timeout
        while True:
            for i, e in enumerate(self._events):
                if e.get("method") == method and (session is None or e.get("sessionId") == session):
                    del self._events[i]
                    return e.get("params", {})
            self._events.append(self._read_message(max(0.01, deadline - time.monotonic())))

    def take_events(self, method, session=None):
        """Every kept event of that method, taken out of the queue."""
        taken = [e.get("params", {}) for e in self._events
                 if e.get("method") == method and (session is None or e.get("sessionId") == session)]
        self._events = [e for e in self._events
                        if not (e.get("method") == method and
                                (session is None or e.get("sessionId") == session))]
        return taken

    def new_page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, session)


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session
        self.requests = []
        for domain in ("Page.enable", "Runtime.enable", "Network.enable"):
            self.send(domain)
        self.send("Network.emulateNetworkConditions",
                  {"offline": True, "latency": 0, "downloadThroughput": -1,
                   "uploadThroughput": -1})

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def open(self, url, timeout=60):
        """Loads url and waits for its load event; the requests it made are
        added to self.requests."""
        self.browser.take_events("Page.loadEventFired", self.session)
        reply = self.send("Page.navigate", {"url": url})
        if reply.get("errorText"):
            raise ProtocolError("%s: %s" % (url, reply["errorText"]))
        self.browser.wait_event("Page.loadEventFired", self.session, timeout)
        self.settle()
        self.note_requests()

    def note_requests(self):
        for e in self.browser.take_events("Network.requestWillBeSent", self.session):
            self.requests.append(e["request"]["url"])

    def value(self, expression, timeout=60):
        """What a JavaScript expression gives (a promise is waited for)."""
        reply = self.send("Runtime.evaluate",
                          {"expression": expression, "returnByValue": True,
                           "awaitPromise": True}, timeout)
        if "exceptionDetails" in reply:
            raise ProtocolError("%s: %s" % (expression, reply["exceptionDetails"]))
        return reply["result"].get("value")

    def settle(self):
        """Waits until the page has drawn what its last event changed: two
        animation frames."""
        self.value("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")

    def type_text(self, text):
        """Types into the element that has the focus, one key at a time."""
        for ch in text:
            self.send("Input.insertText", {"text": ch})
        self.settle()

    def click(self, selector):
        """A real mouse click in the middle of the element."""
        box = self.value(
            "(() => { const r = document.querySelector(%s).getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": box[0], "y": box[1], "button": "left",
                       "clickCount": 1})
        self.settle()

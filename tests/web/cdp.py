"""A small driver for headless Chromium over the DevTools protocol on a pipe.

Chromium started with --remote-debugging-pipe reads commands from its fd 3 and writes replies
and events to its fd 4, each message one JSON text followed by a NUL byte: no websocket library
is needed. One page target is attached in flat mode; its events are kept in order so a test can
wait for a console line or read every error the page printed.
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

# Headless WebGL2 through SwiftShader; nothing that reaches out to the network on its own.
CHROMIUM_FLAGS = [
    "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--remote-debugging-pipe", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run", "--disable-quic", "--no-default-browser-check",
    "--mute-audio", "--autoplay-policy=no-user-gesture-required",
]


class CdpError(RuntimeError):
    pass


def find_chromium():
    """GAZEHUB_CHROMIUM, else chromium (or a Chrome) on PATH."""
    configured = os.environ.get("GAZEHUB_CHROMIUM")
    if configured:
        if not shutil.which(configured):
            raise CdpError(f"GAZEHUB_CHROMIUM={configured} is not an executable")
        return shutil.which(configured)
    for name in ("chromium", "chromium-browser", "google-chrome", "chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise CdpError("no chromium on PATH (install it or set GAZEHUB_CHROMIUM)")


class Browser:
    """One Chromium process with a fresh profile and one attached page."""

    def __init__(self, user_data_dir=None, extra_flags=()):
        self._own_profile = user_data_dir is None
        self.profile = user_data_dir or tempfile.mkdtemp(prefix="gazehub-chromium-")
        flags = CHROMIUM_FLAGS + [f"--user-data-dir={self.profile}", *extra_flags]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to start its sandbox as root
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()

        def wire_fds():
            # The child's fd 3 reads our commands, its fd 4 carries its replies.
            a, b = os.dup(to_child_r), os.dup(from_child_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.stderr_path = os.path.join(self.profile, "chromium-stderr.txt")
        self._stderr = open(self.stderr_path, "wb")
        self.proc = subprocess.Popen([find_chromium(), *flags, "about:blank"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self._stderr, preexec_fn=wire_fds, pass_fds=(3, 4))
        os.close(to_child_r)
        os.close(from_child_w)
        self._next_id = 0
        self._lock = threading.Condition()
        self._replies = {}
        self.events = []  # (method, params, sessionId) in arrival order
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.session = None
        self.session = self._attach_page()

    # --- transport ---------------------------------------------------------------------------
    def _read(self):
        buf = b""
        while True:
            try:
                chunk = os.read(self._from_child, 1 << 20)
            except OSError:
                chunk = b""
            if not chunk:
                break
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                with self._lock:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        self.events.append((msg["method"], msg.get("params", {}),
                                            msg.get("sessionId")))
                    self._lock.notify_all()
        with self._lock:
            self._closed = True
            self._lock.notify_all()

    def send(self, method, params=None, session=True, timeout=60):
        """Sends a command (to the page unless session is False) and returns its result."""
        with self._lock:
            self._next_id += 1
            mid = self._next_id
        msg = {"id": mid, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        os.write(self._to_child, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while mid not in self._replies:
                if self._closed:
                    raise CdpError(f"{method}: chromium exited ({self.stderr_tail()})")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise CdpError(f"{method}: no reply in {timeout} s")
                self._lock.wait(left)
            reply = self._replies.pop(mid)
        if "error" in reply:
            raise CdpError(f"{method}: {reply['error'].get('message')}")
        return reply.get("result", {})

    def wait_event(self, predicate, timeout, start=0, what="event"):
        """The first event from index start on for which predicate(method, params) holds."""
        deadline = time.monotonic() + timeout
        i = start
        with self._lock:
            while True:
                while i < len(self.events):
                    method, params, _ = self.events[i]
                    i += 1
                    if predicate(method, params):
                        return method, params
                left = deadline - time.monotonic()
                if left <= 0 or self._closed:
                    raise CdpError(f"no {what} within {timeout} s")
                self._lock.wait(left)

    def stderr_tail(self, n=800):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode(errors="replace")[-n:]
        except OSError:
            return ""

    def _attach_page(self):
        for t in self.send("Target.getTargets", session=False)["targetInfos"]:
            if t["type"] == "page":
                return self.send("Target.attachToTarget", {"targetId": t["targetId"],
                                                           "flatten": True},
                                 session=False)["sessionId"]
        raise CdpError("chromium opened no page")

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=10)
        except CdpError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self._to_child, self._from_child):
            try:
                os.close(fd)
            except OSError:
                pass
        self._stderr.close()
        if self._own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    # --- page helpers ------------------------------------------------------------------------
    def evaluate(self, expression, await_promise=True, timeout=60):
        """The value of a JavaScript expression in the page (JSON-serialisable values)."""
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": await_promise}, timeout=timeout)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            text = d.get("exception", {}).get("description") or d.get("text")
            raise CdpError(f"page threw evaluating {expression[:80]!r}: {text}")
        return r["result"].get("value")

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    def tap(self, x, y, hold=0.08):
        """A one-finger tap at CSS pixel (x, y) of the viewport, as a phone's touch screen."""
        point = [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}]
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        time.sleep(hold)
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def phone(self, width, height, landscape):
        """Emulates a phone screen with touch (CSS pixels, device pixel ratio 2)."""
        orientation = {"type": "landscapePrimary", "angle": 90} if landscape else \
            {"type": "portraitPrimary", "angle": 0}
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2, "mobile": True,
            "screenWidth": width, "screenHeight": height, "screenOrientation": orientation})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def console_lines(self, start=0):
        """Console and log texts since event index start, with their level."""
        out = []
        for method, p, _ in self.events[start:]:
            if method == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", "")))
                                for a in p.get("args", []))
                out.append((p.get("type"), text))
            elif method == "Runtime.exceptionThrown":
                d = p["exceptionDetails"]
                out.append(("exception",
                            d.get("exception", {}).get("description") or d.get("text")))
            elif method == "Log.entryAdded":
                e = p["entry"]
                out.append((e.get("level"), f"{e.get('source')}: {e.get('text')} {e.get('url', '')}"))
        return out

"""A small client of Chromium's DevTools protocol for tests of the service's pages: it starts a
headless Chromium with a profile of its own, and drives one tab with real mouse and key events
(Input.dispatch*), as a user's hand would, reading the page through the DOM.

Every wait polls with a bound; nothing is asserted about time."""

import base64
import json
import os
import shutil
import subprocess
import time
import urllib.request

import websocket

WAIT_SECONDS = 20


class BrowserError(Exception):
    pass


def poll(condition, what, seconds=WAIT_SECONDS):
    """condition()'s first true value, polled until `seconds` have passed."""
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise BrowserError("gave up waiting for " + what)
        time.sleep(0.05)


class Chromium:
    """A headless Chromium on a profile folder under `work` (made afresh), ended by close()."""

    def __init__(self, work, width=1150, height=860):
        self.profile = os.path.join(work, "chromium-profile")
        shutil.rmtree(self.profile, ignore_errors=True)
        os.makedirs(self.profile)
        # Chromium writes some files under the home folder whatever its profile (its NSS
        # database, caches): a home of its own keeps them under `work` too.
        home = os.path.join(self.profile, "home")
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self.log = open(os.path.join(work, "chromium.log"), "w")
        self.process = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
             "--no-first-run", "--no-default-browser-check", "--disable-extensions",
             "--disable-background-networking", "--disable-component-update",
             "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
             "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
             "about:blank"],
            env=environment, stdout=subprocess.DEVNULL, stderr=self.log)
        try:
            port = poll(self._port, "Chromium's DevTools port")
            tab = poll(lambda: self._page_target(port), "Chromium's first tab")
            self.socket = websocket.create_connection(
                tab["webSocketDebuggerUrl"], timeout=WAIT_SECONDS, suppress_origin=True)
        except Exception:
            self.close()
            raise
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Emulation.setDeviceMetricsOverride",
                  width=width, height=height, deviceScaleFactor=1, mobile=False)

    def _port(self):
        if self.process.poll() is not None:
            raise BrowserError("Chromium ended with %d" % self.process.returncode)
        try:
            with open(os.path.join(self.profile, "DevToolsActivePort")) as file:
                return int(file.readline())
        except (OSError, ValueError):
            return None

    @staticmethod
    def _page_target(port):
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as answer:
            targets = json.load(answer)
        return next((t for t in targets if t.get("type") == "page"), None)

    def close(self):
        if getattr(self, "socket", None):
            self.socket.close()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=WAIT_SECONDS)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def send(self, method, **params):
        """The result of one command; events that come before it are kept in self.events."""
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise BrowserError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    # The page, through the DOM.

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (JSON-like values)."""
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def _try_evaluate(self, expression):
        # While a page is replaced, its context goes away under an evaluation.
        try:
            return self.evaluate(expression)
        except BrowserError:
            return None

    def wait_for(self, expression, what=None):
        return poll(lambda: self._try_evaluate(expression), what or expression)

    def texts(self, selector):
        return self.evaluate("[...document.querySelectorAll(%s)].map(e => e.textContent.trim())"
                             % json.dumps(selector))

    def text(self, selector):
        return self.evaluate("(e => e ? e.textContent.trim() : null)(document.querySelector(%s))"
                             % json.dumps(selector))

    def attribute(self, selector, name):
        return self.evaluate("(e => e ? e.getAttribute(%s) : null)(document.querySelector(%s))"
                             % (json.dumps(name), json.dumps(selector)))

    def value(self, selector):
        return self.evaluate("document.querySelector(%s).value" % json.dumps(selector))

    def url(self):
        return self.evaluate("location.href")

    # Navigation.

    def open(self, url):
        self.send("Page.navigate", url=url)
        self.wait_for("location.href === %s && document.readyState === 'complete'"
                      % json.dumps(url), "the page " + url)

    def navigating(self, act):
        """Does act(), which leads to another page, and waits until that page has loaded."""
        self.evaluate("window.stillTheOldPage = true")
        act()
        self.wait_for("!window.stillTheOldPage && document.readyState === 'complete'",
                      "the next page")

    # Real input.

    def click(self, selector):
        """A left click at the middle of the element, scrolled into view."""
        point = self.wait_for(
            "(e => { if (!e) return null; e.scrollIntoView({block: 'center'});"
            " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];"
            " })(document.querySelector(%s))" % json.dumps(selector), "an element " + selector)
        x, y = point
        self.send("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def type_text(self, text):
        for ch in text:
            self.send("Input.dispatchKeyEvent", type="keyDown", key=ch, text=ch,
                      unmodifiedText=ch)
            self.send("Input.dispatchKeyEvent", type="keyUp", key=ch)

    KEYS = {"Enter": (13, "\r"), "Backspace": (8, ""), "End": (35, "")}

    def press(self, key, times=1):
        code, text = self.KEYS[key]
        for _ in range(times):
            down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": key,
                    "windowsVirtualKeyCode": code, "nativeVirtualKeyCode": code}
            if text:
                down["text"] = text
            self.send("Input.dispatchKeyEvent", **down)
            self.send("Input.dispatchKeyEvent", type="keyUp", key=key, code=key,
                      windowsVirtualKeyCode=code, nativeVirtualKeyCode=code)

    def fill(self, selector, text):
        """Clicks into a text field, deletes what it holds with Backspace, and types text."""
        self.click(selector)
        self.press("End")
        self.press("Backspace", len(self.value(selector)))
        self.type_text(text)

    # Files.

    def download_to(self, folder):
        os.makedirs(folder, exist_ok=True)
        self.send("Browser.setDownloadBehavior", behavior="allow",
                  downloadPath=os.path.abspath(folder), eventsEnabled=True)

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", format="png")["data"]
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "wb") as file:
            file.write(base64.b64decode(data))

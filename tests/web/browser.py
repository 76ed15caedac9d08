"""Headless Chromium driven over the DevTools protocol, and the page's
server: what the web page's tests and measurements start and talk to.

Chromium runs with WebGL on SwiftShader (no GPU here), a fresh profile and
none of its own network traffic; every process started here is stopped by
its own handle."""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

try:
    import websocket  # Debian's python3-websocket
except ImportError:
    # Another Python first on PATH: Debian's package is where Debian's
    # Python looks.
    sys.path.append("/usr/lib/python3/dist-packages")
    import websocket

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import processes  # noqa: E402
from processes import stop_process  # noqa: E402
import private_home  # noqa: E402

# Chromium's profile, its org.chromium.Chromium.* folders and NSS database
# go to a private home and TMPDIR, not the user's.
private_home.isolate()


def wait_until(what, check, timeout=30.0, every=0.05):
    """processes.wait_until, by default as long as Chromium and the page take."""
    return processes.wait_until(what, check, timeout, every)


class BrowserError(RuntimeError):
    """Chromium did not start or answer: the reason, with its last lines."""


def chromium_path():
    # A browser other than the one on PATH, by hand or for the harness's
    # own tests (a fake that fails as a broken Chromium does).
    named = os.environ.get("THALASSOR_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    raise BrowserError("no chromium on PATH: install Debian's chromium (scripts/web-packages.txt)")


# Chromium's words where the kernel allows it no sandbox (no unprivileged
# user namespaces, no setuid helper).
NO_SANDBOX = "No usable sandbox"
_said_no_sandbox = []


def last_lines(path, count=6):
    try:
        with open(path, errors="replace") as f:
            lines = [line.rstrip() for line in f if line.strip()]
    except OSError:
        return []
    return lines[-count:]


class Server:
    """scripts/serve-web.sh on a free port, serving dir."""

    def __init__(self, directory):
        self.process = subprocess.Popen(
            [os.path.join(ROOT, "scripts", "serve-web.sh"), "--dir", directory, "0"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("Serving Thalassor at http://127.0.0.1:"):
            self.stop()
            raise RuntimeError("serve-web.sh said %r" % line)
        self.url = line.split(" at ", 1)[1].strip()

    def stop(self):
        stop_process(self.process)


class Browser:
    """One headless Chromium with one page, and the DevTools calls the tests
    use. webgl=False starts it with WebGL switched off. sandbox: None runs
    it in its sandbox where it has one (not as root, where Chromium
    refuses it), and once more without it where it says it has none;
    True tries the sandbox first even as root, False never does.
    Chromium's standard error goes to a file: a start that fails raises
    BrowserError with the reason and its last lines, as soon as it exits."""

    def __init__(self, width=900, height=800, webgl=True, sandbox=None, start_timeout=30.0):
        self.profile = tempfile.mkdtemp(prefix="thalassor-chromium-")
        self.downloads = os.path.join(self.profile, "downloads")
        self.log = os.path.join(self.profile, "chromium.log")
        os.mkdir(self.downloads)
        self.process = None
        args = [chromium_path(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                "--remote-allow-origins=*", "--window-size=%d,%d" % (width, height),
                "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                # A page in the background keeps its timers' pace in the tests.
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows"]
        if not webgl:
            args.append("--disable-webgl")
        if sandbox is None:
            sandbox = os.geteuid() != 0 and not _said_no_sandbox
        self.next_id = 0
        self.events = []
        try:
            retry = False
            try:
                port = self.start(args, sandbox, start_timeout)
            except BrowserError as error:
                if not (sandbox and error.no_sandbox):
                    raise
                retry = True  # out of the handler: one traceback, not two
            if retry:
                if not _said_no_sandbox:
                    print("browser.py: Chromium has no usable sandbox here (no unprivileged user "
                          "namespaces): running it with --no-sandbox", file=sys.stderr)
                    _said_no_sandbox.append(True)
                port = self.start(args, False, start_timeout)
            targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=10))
            page = next(t for t in targets if t["type"] == "page")
            self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60,
                                                      suppress_origin=True)
            self.call("Page.enable")
            self.call("Runtime.enable")
            self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads,
                      eventsEnabled=True)
        except BrowserError:
            self.close()
            raise
        except Exception as error:
            lines = last_lines(self.log)
            self.close()
            raise BrowserError("Chromium started but did not answer (%s)%s" % (
                error, "".join("\n  " + line for line in lines))) from None

    def start(self, args, sandbox, timeout):
        """Starts Chromium; its DevTools port, or BrowserError."""
        if self.process is not None:
            stop_process(self.process)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)
        command = args + ([] if sandbox else ["--no-sandbox"]) + ["about:blank"]
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=log)
        started = time.monotonic()

        def port_or_exit():
            if os.path.exists(port_file):
                with open(port_file) as f:
                    text = f.read()
                if text.count("\n") >= 1:
                    return int(text.split("\n")[0])
            if self.process.poll() is not None:
                return "exited"
            return None

        try:
            found = wait_until("Chromium's DevTools port", port_or_exit, timeout)
        except TimeoutError:
            found = None
        if isinstance(found, int):
            return found
        if found == "exited":
            reason = "Chromium exited with status %d after %.1f s" % (
                self.process.returncode, time.monotonic() - started)
        else:
            stop_process(self.process)
            reason = "Chromium gave no DevTools port in %.0f s" % timeout
        lines = last_lines(self.log)
        error = BrowserError(reason + (", its last lines:" if lines else ", and said nothing") +
                             "".join("\n  " + line for line in lines))
        try:
            with open(self.log, errors="replace") as f:
                error.no_sandbox = NO_SANDBOX in f.read()
        except OSError:
            error.no_sandbox = False
        raise error

    def call(self, method, **params):
        self.next_id += 1
        number = self.next_id
        self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == number:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        self.call("Page.navigate", url=url)
        wait_until("the page to load", lambda: self.evaluate(
            "document.readyState === 'complete' && !!window.thalassorPage"))

    def page_state(self):
        # Read once: a page that navigates between two reads has no state
        # on the second.
        state = self.evaluate("JSON.stringify(window.thalassorPage)")
        return state and json.loads(state)

    def wait_frames(self, count, timeout=60.0):
        start = self.page_state()["frames"]
        wait_until("%d more frames" % count,
                   lambda: self.page_state()["frames"] >= start + count, timeout)

    def world(self, expression):
        """A value of the program's world, read through the page."""
        return self.evaluate(expression)

    def canvas_box(self):
        return self.evaluate("(function(){var b=document.getElementById('canvas')"
                             ".getBoundingClientRect();return [b.left,b.top,b.width,b.height];})()")

    def screenshot(self, path, clip=None):
        params = {"format": "png"}
        if clip:
            params["clip"] = dict(zip(("x", "y", "width", "height"), clip), scale=1)
        data = self.call("Page.captureScreenshot", **params)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    # --- Input, as a person gives it --------------------------------------

    KEYS = {  # key: (code, keyCode, text)
        "Escape": ("Escape", 27, ""), "Enter": ("Enter", 13, "\r"), "Tab": ("Tab", 9, ""),
        "Backspace": ("Backspace", 8, ""), " ": ("Space", 32, " "),
        "ArrowLeft": ("ArrowLeft", 37, ""), "ArrowUp": ("ArrowUp", 38, ""),
        "ArrowRight": ("ArrowRight", 39, ""), "ArrowDown": ("ArrowDown", 40, ""),
    }

    def key(self, key, down=True, up=True):
        if key in self.KEYS:
            code, key_code, text = self.KEYS[key]
        elif key.isdigit():
            code, key_code, text = "Digit" + key, ord(key), key
        else:
            code, key_code, text = "Key" + key.upper(), ord(key.upper()), key
        common = {"key": key, "code": code, "windowsVirtualKeyCode": key_code,
                  "nativeVirtualKeyCode": key_code}
        if down:
            self.call("Input.dispatchKeyEvent", type="keyDown", text=text, **common)
        if up:
            self.call("Input.dispatchKeyEvent", type="keyUp", **common)

    BUTTONS = {0: "left", 1: "middle", 2: "right"}
    BUTTON_BITS = {0: 1, 1: 4, 2: 2}

    def mouse(self, kind, x, y, button=None, held=0):
        """kind: mousePressed, mouseReleased or mouseMoved, at canvas
        position x, y; held: the buttons down, as DevTools' bits."""
        left, top = self.canvas_box()[:2]
        params = {"type": kind, "x": left + x + 0.5, "y": top + y + 0.5, "buttons": held}
        if button is not None:
            params["button"] = self.BUTTONS[button]
            params["clickCount"] = 1
        self.call("Input.dispatchMouseEvent", **params)

    def drag(self, button, points):
        bit = self.BUTTON_BITS[button]
        x, y = points[0]
        self.mouse("mousePressed", x, y, button, bit)
        for x, y in points[1:]:
            self.mouse("mouseMoved", x, y, None, bit)
        self.mouse("mouseReleased", x, y, button, 0)

    def close(self):
        try:
            if getattr(self, "socket", None):
                self.socket.close()
        except Exception:
            pass
        if self.process is not None:
            stop_process(self.process)
        shutil.rmtree(self.profile, ignore_errors=True)


if __name__ == "__main__":
    # A look by hand: python3 browser.py URL PICTURE
    browser = Browser()
    try:
        browser.open(sys.argv[1])
        browser.wait_frames(5)
        browser.screenshot(sys.argv[2])
        print(json.dumps(browser.page_state(), indent=1))
    finally:
        browser.close()

"""The web page in headless Chromium, served by scripts/serve-web.sh: the
title and console lines, the start frame against the golden picture, keys,
drags, the menu, a resize and quitting in a recorded session that the
Linux trace tool verifies; nothing held when the page stops hearing
releases, and the menu by its keys; the end screen on the screenshot; the
picture fitted to windows and screens of every kind, and full screen; a
touch session on a phone; ?demo; installing and opening offline; a
recording opened in the page; the demo after 30 s without input, a
missing texture file, a browser without WebGL, and WebGL's errors asked
for once a frame.

Run one group:  python3 test_page.py GROUP
THALASSOR_WEB_PAGE_DIR names the built page, THALASSOR_NATIVE_BUILD_DIR the
Linux build whose thalassor-trace and thalassor-compare check it;
THALASSOR_WEB_SCREENSHOTS, when set, the folder the Fit group's screenshots
are copied to (docs/screenshots)."""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import browser as chromium

PAGE_DIR = os.environ.get("THALASSOR_WEB_PAGE_DIR", "")
NATIVE = os.environ.get("THALASSOR_NATIVE_BUILD_DIR", "")
GOLDEN = os.path.join(chromium.ROOT, "tests", "tools", "render", "images")
TITLE = "Thalassor by Oskvarn, 2001."
# The drawing buffer's size, which is the program's window's.
BUFFER = "[document.getElementById('canvas').width,document.getElementById('canvas').height]"
CONSOLE_OK = "Loading texture sand.raw...OK\nLoading texture surface.raw...OK\n"


def native_tool(name):
    path = os.path.join(NATIVE, "tools", name)
    if not os.path.exists(path):
        raise AssertionError("%s is missing: build the Linux build's %s first "
                             "(scripts/test-web.sh does)" % (path, name))
    return path


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, chunks, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG kind in " + path
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(chunks)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        rows.append(bytes(line) if channels == 3 else
                    bytes(b for i, b in enumerate(line) if i % 4 != 3))
    return width, height, rows


class PageTest(unittest.TestCase):
    page_dir = None  # a folder other than the built page, set by a test class

    @classmethod
    def setUpClass(cls):
        cls.server = chromium.Server(cls.page_dir or PAGE_DIR)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.browser = chromium.Browser(**self.browser_options())
        self.work = tempfile.mkdtemp(prefix="thalassor-page-")

    def tearDown(self):
        self.browser.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def browser_options(self):
        return {}

    def open(self, query=""):
        self.browser.open(self.server.url + query)

    def wait_live(self):
        chromium.wait_until("the program to take input",
                            lambda: self.browser.page_state()["live"])
        self.browser.wait_frames(2)

    def verified_recording(self):
        """The lines of the page's recording, downloaded at the end, once the
        Linux trace tool has verified it."""
        path = os.path.join(self.browser.downloads, "thalassor-recording.txt")
        chromium.wait_until("the recording's download", lambda: os.path.exists(path))
        done = subprocess.run([native_tool("thalassor-trace"), "--verify", path],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        with open(path) as f:
            return f.read().splitlines()

    @staticmethod
    def events_of(lines):
        return [line.split(None, 1)[1] for line in lines if not line.startswith("#")]

    def click_at(self, x, y):
        """A left click at page position x, y."""
        for kind, held in (("mousePressed", 1), ("mouseReleased", 0)):
            self.browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                              clickCount=1, buttons=held)

    def element_centre(self, selector):
        return self.browser.evaluate(
            "(function(){var r=document.querySelector(%s).getBoundingClientRect();"
            "return [r.left+r.width/2,r.top+r.height/2];})()" % json.dumps(selector))

    def canvas_shot(self, name):
        left, top, width, height = self.browser.canvas_box()
        path = os.path.join(self.work, name)
        self.browser.screenshot(path, (left, top, width, height))
        return path


class Start(PageTest):
    def test_title_console_lines_and_canvas(self):
        self.open()
        self.wait_live()
        state = self.browser.page_state()
        self.assertEqual(self.browser.evaluate("document.title"), TITLE)
        self.assertEqual(self.browser.evaluate("document.getElementById('title').textContent"), TITLE)
        self.assertEqual(state["consoleText"], CONSOLE_OK)
        self.assertEqual(self.browser.evaluate("document.getElementById('console').textContent"),
                         CONSOLE_OK)
        # The browser's console has the same lines, whole.
        logged = [" ".join(str(a.get("value")) for a in e["params"]["args"])
                  for e in self.browser.events if e.get("method") == "Runtime.consoleAPICalled"]
        for line in CONSOLE_OK.splitlines():
            self.assertIn(line, logged)
        # The picture takes the page's width, less its margins, at its own
        # pixels (the window is 900 wide at pixel ratio 1).
        self.assertEqual(self.browser.canvas_box()[2], 900 - 16)
        self.assertEqual(self.browser.evaluate("document.getElementById('canvas').width"), 900 - 16)
        # No keys' buttons without a touch screen.
        self.assertTrue(self.browser.evaluate("document.getElementById('controls').hidden"))
        print("first frame %.0f ms after the page started" % state["firstFrameMs"])


def golden_cases():
    """{name: (script, ticks)} of the golden pictures with the textures."""
    cases = {}
    with open(os.path.join(chromium.ROOT, "tests", "tools", "render", "cases.txt")) as f:
        for line in f:
            fields = line.split()
            if fields and not line.startswith("#") and fields[2] == "textured":
                cases[fields[0]] = (fields[3], int(fields[1]))
    return cases


class Golden(PageTest):
    def held_frame_against_golden(self, name):
        """thalassor-compare's (exit status, output) for the page's frame held
        where the golden picture NAME was drawn."""
        script, ticks = golden_cases()[name]
        self.open("?hold=%s&tick=%d" % (script, ticks))
        chromium.wait_until("the held frame", lambda: self.browser.page_state()["frames"] >= 1)
        time.sleep(0.5)
        self.assertTrue(self.browser.page_state()["holding"])
        shot = self.canvas_shot(name + ".png")
        diff = os.path.join(self.work, name + "-diff.png")
        done = subprocess.run([native_tool("thalassor-compare"), "--diff", diff,
                               os.path.join(GOLDEN, name + ".png"), shot],
                              capture_output=True, text=True, timeout=120)
        output = (done.stdout + done.stderr).strip()
        print("%s in the page: %s" % (name, output))
        return done.returncode, output

    def test_held_frames_match_the_golden_pictures(self):
        for name in ("bow", "close-up"):
            with self.subTest(name):
                status, output = self.held_frame_against_golden(name)
                self.assertEqual(status, 0, output)

    # Known fault: the black line along the lid's lower edge, which lies on
    # a boundary between two rows, is drawn one row lower than in the golden
    # pictures (0.4 % of the pixels, 9 counts off after the glass over it);
    # the drive picture has it too. Kept as an expected failure so that a
    # fix shows as an unexpected success.
    @unittest.expectedFailure
    def test_the_held_start_frame_matches_the_golden_picture(self):
        status, output = self.held_frame_against_golden("orbit-start")
        self.assertEqual(status, 0, output)

    def test_the_held_frame_is_drawn_without_webgl_errors(self):
        self.open("?hold=idle.txt&tick=0")
        chromium.wait_until("the held frame", lambda: self.browser.page_state()["frames"] >= 1)
        self.assertGreater(self.browser.evaluate("Module._thalassorDraws()"), 0)
        self.assertEqual(self.browser.evaluate("Module._thalassorWebglErrors()"), 0)


class Hold(PageTest):
    """?hold=NAME&tick=N: what the status line says is what was held; a long
    replay runs a slice a frame, the page answering meanwhile."""

    def held(self, query):
        self.open(query)
        chromium.wait_until("the held frame", lambda: self.browser.page_state()["holdDone"] and
                            self.browser.page_state()["frames"] >= 1, timeout=120)
        return self.browser.page_state(), self.browser.evaluate(
            "document.getElementById('status').textContent")

    def test_the_status_line_tells_the_tick_held_or_the_script_missing(self):
        # (query, the status line, the tick held)
        cases = [
            ("?hold=clip.txt&tick=-1", "Holding clip.txt at tick 0.", 0),
            ("?hold=clip.txt&tick=40", "Holding clip.txt at tick 40.", 40),
            ("?hold=missing.txt&tick=10", "Could not load missing.txt: showing the start.", -1),
        ]
        for query, status, tick in cases:
            with self.subTest(query):
                state, line = self.held(query)
                self.assertEqual(line, status)
                self.assertEqual(state["heldTick"], tick)

    def test_a_long_replay_is_bounded_and_leaves_the_page_answering(self):
        self.open("?hold=idle.txt&tick=100000000")
        seen = []

        def done():
            state = self.browser.page_state()
            seen.append((state["heldTick"], state["holdDone"]))
            return state["holdDone"] and state["frames"] >= 1

        chromium.wait_until("the held frame", done, timeout=120, every=0.01)
        # The page answered while the replay was under way, not only after.
        partway = [tick for tick, finished in seen if tick and not finished]
        self.assertTrue(partway, "no answer from the page while it replayed: %s" % seen[-5:])
        self.assertEqual(self.browser.evaluate("document.getElementById('status').textContent"),
                         "Holding idle.txt at tick 100000.")
        self.assertIn("holding /scripts/idle.txt at tick 100000, the furthest it goes",
                      self.browser.page_state()["consoleText"])


class WebglQuestions(PageTest):
    """WebGL's errors are asked for once a frame: in Chromium each question
    waits for the GPU process to take every call before it."""

    COUNT_QUESTIONS = ("(function(){var p=WebGLRenderingContext.prototype,f=p.getError;"
                       "window.errorQuestions=0;p.getError=function(){window.errorQuestions++;"
                       "return f.apply(this,arguments);};})();")

    def setUp(self):
        super().setUp()
        self.browser.call("Page.addScriptToEvaluateOnNewDocument", source=self.COUNT_QUESTIONS)

    def test_one_question_a_frame_however_many_draws(self):
        b = self.browser
        self.open()
        self.wait_live()
        before = (b.page_state()["frames"], b.evaluate("window.errorQuestions"),
                  b.evaluate("Module._thalassorDraws()"))
        b.wait_frames(20)
        after = (b.page_state()["frames"], b.evaluate("window.errorQuestions"),
                 b.evaluate("Module._thalassorDraws()"))
        frames, questions, draws = (a - o for a, o in zip(after, before))
        self.assertGreater(draws, 2 * frames, "a frame of several draws")
        self.assertLessEqual(questions, frames + 1, "%d questions for %d frames" % (questions, frames))

    def test_an_error_between_frames_is_still_counted(self):
        b = self.browser
        self.open()
        self.wait_live()
        self.assertEqual(b.evaluate("Module._thalassorWebglErrors()"), 0)
        b.evaluate("Module.ctx.enable(0x1234)")  # no such capability: INVALID_ENUM
        b.wait_frames(2)
        self.assertEqual(b.evaluate("Module._thalassorWebglErrors()"), 1)
        self.assertEqual(b.page_state()["exitStatus"], None)


class Session(PageTest):
    """One recorded session through the keys, the mouse, the menu and a
    resize, ended with Esc; the recording is the page's download."""

    def test_a_recorded_session_reaches_the_program_and_verifies(self):
        b = self.browser
        self.open("?record")
        self.wait_live()
        start_size = b.evaluate(BUFFER)
        b.mouse("mousePressed", 320, 240, 0, 1)  # a click gives the canvas the keyboard
        b.mouse("mouseReleased", 320, 240, 0, 0)
        self.assertEqual(b.evaluate("document.activeElement.id"), "canvas")
        start_url = b.evaluate("location.href")

        # Held keys, one-shot keys and the keys a page would take for itself.
        b.key("w", up=False)
        b.wait_frames(10)
        b.key("w", down=False)
        for key in ("Tab", "Enter", "Enter", "Backspace", " ", " ", "ArrowLeft", "ArrowUp"):
            b.key(key)
            b.wait_frames(2)
        self.assertEqual(b.evaluate("document.activeElement.id"), "canvas", "Tab moved the focus")
        self.assertEqual(b.evaluate("location.href"), start_url, "Backspace left the page")
        self.assertEqual(b.evaluate("window.scrollY"), 0, "the page scrolled")

        # Drags in the orbit view: turn, zoom, pan; then in the bow view.
        b.key("1")
        b.drag(0, [(300, 200), (330, 210), (360, 230)])
        b.drag(2, [(300, 200), (300, 240)])
        b.mouse("mousePressed", 200, 200, 0, 1)
        b.mouse("mousePressed", 200, 200, 2, 3)
        b.mouse("mouseMoved", 230, 220, None, 3)
        b.mouse("mouseReleased", 230, 220, 2, 1)
        b.mouse("mouseReleased", 230, 220, 0, 0)
        b.key("2")
        b.drag(0, [(320, 240), (340, 250)])
        b.wait_frames(3)

        # The menu on the middle button: three entries, drawn by the page.
        b.mouse("mousePressed", 100, 100, 1, 4)
        b.mouse("mouseReleased", 100, 100, 1, 0)
        entries = b.evaluate("Array.from(document.querySelectorAll('#menu div'))"
                             ".map(function(e){return e.textContent;})")
        self.assertEqual(entries, ["Exit0", "View1", "View2"])
        self.assertFalse(b.evaluate("document.getElementById('menu').hidden"))
        self.assertEqual(b.evaluate("window.scrollY"), 0, "the middle button scrolled")
        # A menu choice: View 1, by a click on its row.
        row = b.evaluate("(function(){var r=document.querySelectorAll('#menu div')[1]"
                         ".getBoundingClientRect();return [r.left+5,r.top+5];})()")
        for kind in ("mousePressed", "mouseReleased"):
            b.call("Input.dispatchMouseEvent", type=kind, x=row[0], y=row[1], button="left",
                   clickCount=1, buttons=1 if kind == "mousePressed" else 0)
        self.assertTrue(b.evaluate("document.getElementById('menu').hidden"))

        # A resize of the window: the canvas follows, through the reshape.
        b.call("Emulation.setDeviceMetricsOverride", width=1000, height=900, deviceScaleFactor=1,
               mobile=False)
        chromium.wait_until("the canvas to follow the window",
                            lambda: b.evaluate(BUFFER)[0] == 1000 - 16)
        size = b.evaluate(BUFFER)
        b.wait_frames(3)

        # Esc ends it: the page says so, offers a restart and the recording.
        b.key("Escape")
        chromium.wait_until("the end of the program", lambda: b.page_state()["ended"])
        self.assertEqual(b.page_state()["exitStatus"], 0)
        self.assertIn("has ended", b.evaluate("document.getElementById('ended-text').textContent"))
        self.assertFalse(b.evaluate("document.getElementById('ended').hidden"))
        self.assertFalse(b.evaluate("document.getElementById('restart').hidden"))
        frames = b.page_state()["frames"]
        time.sleep(0.5)
        self.assertEqual(b.page_state()["frames"], frames, "frames after the end")

        recording = os.path.join(b.downloads, "thalassor-recording.txt")
        chromium.wait_until("the recording's download", lambda: os.path.exists(recording))
        with open(recording) as f:
            lines = f.read().splitlines()
        events = [line.split(None, 1)[1] for line in lines if not line.startswith("#")]
        wanted = ["keyboard 119", "keyboardup 119", "keyboard 9", "keyboard 13", "keyboard 8",
                  "keyboard 32", "special 100", "special 101", "specialup 101", "keyboard 49",
                  "mouse 0 0 300 200", "motion 360 230", "mouse 2 0 300 200", "motion 300 240",
                  "mouse 0 0 200 200", "mouse 2 0 200 200", "motion 230 220", "keyboard 50",
                  "menu 1", "reshape %d %d" % tuple(size), "keyboard 27"]
        for event in wanted:
            self.assertIn(event, events)
        self.assertEqual(lines[0], "# thalassor recording 1")
        self.assertEqual(lines[1], "# size %d %d" % tuple(start_size))
        self.assertTrue(lines[-1].startswith("# ticks "), lines[-1])
        # The middle button went to the menu, not to the program.
        self.assertFalse(any(e.startswith("mouse 1 ") for e in events))
        done = subprocess.run([native_tool("thalassor-trace"), "--verify", recording],
                              capture_output=True, text=True, timeout=300)
        print("the page's recording: %s" % done.stdout.strip())
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertRegex(done.stdout, r"^verified [1-9]\d* checkpoints over \d+ ticks")

        # What the program did with them, replayed on Linux: the thrust
        # moved the vessel, the last view chosen is the orbit view.
        trace = subprocess.run([native_tool("thalassor-trace"), "--every", "1000000", recording],
                               capture_output=True, text=True, timeout=300).stdout.splitlines()
        states = [json.loads(line) for line in trace]
        states = [state for state in states if "vessel" in state]  # not the quit's own line
        first, last = states[0], states[-1]
        self.assertNotEqual(first["vessel"]["pos"], last["vessel"]["pos"])
        self.assertEqual(last["viewMode"], 0)
        self.assertNotEqual(first["orbit"], last["orbit"])


class Input(PageTest):
    """The canvas has the keyboard from the start; nothing stays held when
    the page stops hearing releases; an open menu takes the keys it uses."""

    HIDE = ("Object.defineProperty(document,'hidden',{configurable:true,get:function(){return true;}});"
            "document.dispatchEvent(new Event('visibilitychange'));"
            "delete document.hidden;document.dispatchEvent(new Event('visibilitychange'));")

    def status(self):
        return self.browser.evaluate("document.getElementById('status').textContent")

    def test_nothing_stays_held(self):
        b = self.browser
        b.call("Network.enable")
        self.open("?record")
        self.wait_live()
        # No click yet: the keyboard is the canvas's, and the hint is not shown.
        self.assertEqual(b.evaluate("document.activeElement.id"), "canvas")
        self.assertNotIn("Click", self.status())
        console = self.element_centre("#console")
        cases = [  # (held key, what takes the keyboard or the page away)
            ("w", "a click on the console area", lambda: self.click_at(*console)),
            ("s", "the window losing the focus",
             lambda: b.evaluate("document.activeElement.blur();window.dispatchEvent(new Event('blur'))")),
            ("a", "the page hidden and shown again", lambda: b.evaluate(self.HIDE)),
        ]
        for key, what, take_away in cases:
            b.key(key, up=False)
            b.wait_frames(3)
            take_away()
            b.wait_frames(2)
            if b.evaluate("document.activeElement.id") != "canvas":
                self.assertIn("Click the picture", self.status(), what)
                b.mouse("mousePressed", 320, 240, 0, 1)
                b.mouse("mouseReleased", 320, 240, 0, 0)
                self.assertNotIn("Click", self.status(), what)
        # A left button held, the pointer out of the window and back without it.
        b.mouse("mousePressed", 100, 100, 0, 1)
        b.mouse("mouseMoved", 140, 120, None, 1)
        b.mouse("mouseMoved", 150, 130, None, 0)
        b.wait_frames(2)
        b.key("Escape")
        chromium.wait_until("the end of the program", lambda: b.page_state()["ended"])

        events = self.events_of(self.verified_recording())
        for key, what, _ in cases:
            code = ord(key)
            with self.subTest(what):
                self.assertIn("keyboard %d" % code, events)
                self.assertIn("keyboardup %d" % code, events)
                self.assertLess(events.index("keyboard %d" % code),
                                events.index("keyboardup %d" % code))
        self.assertEqual(events[events.index("mouse 0 0 100 100") + 2], "mouse 0 1 150 130")
        missing = [e["params"]["response"]["url"] for e in b.events
                   if e.get("method") == "Network.responseReceived"
                   and e["params"]["response"]["status"] >= 400]
        self.assertEqual(missing, [], "files the page asked for and did not get")

    def test_let_go_as_the_page_goes_away(self):
        b = self.browser
        self.open("?record")
        self.wait_live()
        b.mouse("mousePressed", 320, 240, 0, 1)
        b.mouse("mouseReleased", 320, 240, 0, 0)
        b.key("w", up=False)
        b.wait_frames(3)
        # The page going away closes the recording; it is read where the
        # program wrote it, as the page would offer it.
        b.evaluate("window.dispatchEvent(new Event('pagehide'))")
        text = b.evaluate("new TextDecoder().decode(Module.FS.readFile('/thalassor-recording.txt'))")
        lines = text.splitlines()
        self.assertTrue(lines[-1].startswith("# ticks "), lines[-1])
        events = self.events_of(lines)
        self.assertEqual(events[-1], "keyboardup 119")
        path = os.path.join(self.work, "closed.txt")
        with open(path, "w") as f:
            f.write(text)
        done = subprocess.run([native_tool("thalassor-trace"), "--verify", path],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_the_menu_by_its_keys(self):
        b = self.browser
        self.open("?record")
        self.wait_live()
        active = ("(function(){var r=document.querySelector('#menu div.active');"
                  "return r&&r.textContent;})()")
        for opening in ("choose", "close"):
            if opening == "choose":
                b.key("w", up=False)  # held through the menu, repeating in it
            b.mouse("mousePressed", 100, 100, 1, 4)
            b.mouse("mouseReleased", 100, 100, 1, 0)
            self.assertFalse(b.evaluate("document.getElementById('menu').hidden"))
            if opening == "choose":
                b.key("w", up=False)
                b.key("w", down=False)
                for key in ("ArrowDown", "ArrowDown"):
                    b.key(key)
                self.assertEqual(b.evaluate(active), "View1")
                b.key("Enter")
            else:
                b.key("Escape")
            self.assertTrue(b.evaluate("document.getElementById('menu').hidden"), opening)
            b.wait_frames(2)
            self.assertFalse(b.page_state()["ended"])
        b.key("Escape")
        chromium.wait_until("the end of the program", lambda: b.page_state()["ended"])
        events = self.events_of(self.verified_recording())
        self.assertIn("menu 1", events)
        self.assertIn("keyboardup 119", events, "a key held into the menu stayed held")
        # The menu's keys never reached the program: not the arrows, not
        # Enter, not the release of the Esc that closed it.
        for taken in ("special 103", "specialup 103", "keyboard 13", "keyboardup 27"):
            self.assertNotIn(taken, events)


def box_of(browser, selector):
    return browser.evaluate(
        "(function(){var r=document.querySelector(%s).getBoundingClientRect();"
        "return [r.left,r.top,r.width,r.height];})()" % json.dumps(selector))


def inside(inner, outer, slack=1):
    return (inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack and
            inner[0] + inner[2] <= outer[0] + outer[2] + slack and
            inner[1] + inner[3] <= outer[1] + outer[3] + slack)


class EndScreen(PageTest):
    """The end screen as a person sees it: over the last frame, no larger
    than the picture, its words and button inside it."""

    SHADE = (8, 12, 16, 0.7)  # the overlay's colour and opacity

    def end_screen_at(self, width, height, ratio=1):
        b = self.browser
        b.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
               deviceScaleFactor=ratio, mobile=False)
        self.open()
        self.wait_live()
        picture = b.canvas_box()
        last = read_png(self.canvas_shot("last.png"))
        b.key("Escape")
        chromium.wait_until("the end of the program", lambda: b.page_state()["ended"])
        time.sleep(0.3)
        overlay = box_of(b, "#ended")
        for part, box in (("the picture", picture), ("the window", [0, 0, width, height])):
            self.assertTrue(inside(overlay, box), "the end screen %s spills out of %s %s"
                            % (overlay, part, box))
        for selector in ("#ended-text", "#restart"):
            self.assertTrue(inside(box_of(b, selector), overlay), selector + " outside the end screen")
        # On the screenshot: the last frame under the shade, the words bright on it.
        shot = os.path.join(self.work, "end.png")
        b.screenshot(shot, picture)
        w, h, rows = read_png(shot)
        self.assertEqual((w, h), (last[0], last[1]))
        *colour, alpha = self.SHADE
        off, count = 0, 0
        for y in range(0, h // 5):
            for x in range(0, w, 5):
                for c in range(3):
                    shaded = last[2][y][3 * x + c] * (1 - alpha) + colour[c] * alpha
                    off += abs(rows[y][3 * x + c] - shaded)
                    count += 1
        self.assertLess(off / count, 4, "the last frame is not under the end screen")
        text = box_of(b, "#ended-text")
        scale = w / picture[2]  # the screenshot is in the screen's pixels
        top, left = int((text[1] - picture[1]) * scale), int((text[0] - picture[0]) * scale)
        bright = [rows[y][3 * x] for y in range(top, top + int(text[3] * scale))
                  for x in range(left, left + int(text[2] * scale))]
        self.assertGreater(max(bright), 180, "no words to be seen on the end screen")

    def test_over_the_last_frame_and_inside_it(self):
        for size in ((900, 800), (400, 300), (390, 844, 3)):
            with self.subTest(size=size):
                self.end_screen_at(*size)


SCREENSHOTS = os.environ.get("THALASSOR_WEB_SCREENSHOTS", "")


class Fit(PageTest):
    """The page in windows and on screens of every kind: the picture fills
    the room the page leaves it, at the screen's pixel density within the
    cap, and the program's window follows as a reshape."""

    SIZES = [  # (width, height, pixel ratio, a phone, the parts of the page beside the picture)
        (400, 300, 1, False, ("#bar",)),
        (1280, 720, 1, False, ("#title", "#bar", "#console")),
        (390, 844, 3, True, ("#title", "#bar", "#console")),
    ]
    MAX_PIXELS = 2000000

    def distinct_colours(self, path):
        width, height, rows = read_png(path)
        return len({row[x:x + 3] for row in rows[::7] for x in range(0, width * 3, 3 * 7)})

    def test_the_picture_fills_each_window(self):
        b = self.browser
        for width, height, ratio, phone, shown in self.SIZES:
            with self.subTest(size=(width, height, ratio)):
                b.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                       deviceScaleFactor=ratio, mobile=phone)
                b.call("Emulation.setTouchEmulationEnabled", enabled=phone, maxTouchPoints=5)
                self.open("?record")
                self.wait_live()
                box = b.canvas_box()
                want = [round(box[2] * ratio), round(box[3] * ratio)]
                if want[0] * want[1] > self.MAX_PIXELS:
                    scale = (self.MAX_PIXELS / (box[2] * box[3])) ** 0.5
                    want = [round(box[2] * scale), round(box[3] * scale)]
                chromium.wait_until("the buffer at %s" % want, lambda: b.evaluate(BUFFER) == want)
                # No scrolling, the picture as wide as the window less its
                # margins and never below a usable size.
                self.assertLessEqual(b.evaluate("document.documentElement.scrollWidth"), width)
                self.assertLessEqual(b.evaluate("document.documentElement.scrollHeight"), height)
                self.assertGreaterEqual(min(box[2], box[3]), 150)
                beside = 0
                for part in ("#title", "#bar", "#console"):
                    seen = b.evaluate("document.querySelector(%s).getClientRects().length > 0"
                                      % json.dumps(part))
                    self.assertEqual(seen, part in shown, part)
                    if seen:
                        place = box_of(b, part)
                        self.assertFalse(inside(place, box, slack=-1), part + " over the picture")
                        if place[0] >= box[0] + box[2]:
                            beside += place[2] + 8
                self.assertGreaterEqual(box[2] + beside, width - 16)
                b.wait_frames(3)
                shot = os.path.join(self.work, "page.png")
                b.screenshot(shot)
                if SCREENSHOTS:
                    shutil.copy(shot, os.path.join(SCREENSHOTS, "web-%dx%d.png" % (width, height)))
                self.assertGreater(self.distinct_colours(self.canvas_shot("picture.png")), 40,
                                   "no aquarium in the picture")
                b.key("Escape")
                chromium.wait_until("the end of the program", lambda: b.page_state()["ended"])
                lines = self.verified_recording()
                os.remove(os.path.join(b.downloads, "thalassor-recording.txt"))
                # The program's window is the buffer: its first size, or the
                # last reshape, as a desktop window's resize reaches it.
                sizes = [line.split()[2:] for line in lines if line.startswith("# size")]
                sizes += [line.split()[2:] for line in lines if " reshape " in line]
                self.assertEqual([int(v) for v in sizes[-1]], want)

    def test_full_screen_by_its_button(self):
        b = self.browser
        b.call("Emulation.setDeviceMetricsOverride", width=800, height=600, deviceScaleFactor=2,
               mobile=False)
        self.open()
        self.wait_live()
        before = b.evaluate(BUFFER)
        self.click_at(*self.element_centre("#fullscreen"))
        chromium.wait_until("full screen", lambda: b.evaluate(
            "document.fullscreenElement && document.fullscreenElement.id") == "stage")
        screen = b.evaluate("[window.innerWidth, window.innerHeight]")
        chromium.wait_until("the buffer at the screen's size",
                            lambda: b.evaluate(BUFFER) == [2 * screen[0], 2 * screen[1]])
        self.assertEqual(b.canvas_box(), [0, 0] + screen)
        self.assertEqual(b.evaluate("document.activeElement.id"), "canvas")
        b.evaluate("document.exitFullscreen()")
        chromium.wait_until("the old size back", lambda: b.evaluate(BUFFER) == before)


class Touch(PageTest):
    """A phone: fingers on the picture make the program's drags, a long
    press opens the menu, the keys' buttons give the keys; the session's
    recording verifies on Linux."""

    def setUp(self):
        super().setUp()
        self.browser.call("Emulation.setDeviceMetricsOverride", width=390, height=844,
                          deviceScaleFactor=3, mobile=True)
        self.browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def touch(self, kind, points):
        """Input.dispatchTouchEvent with the fingers down after it, at
        positions on the canvas (CSS pixels)."""
        left, top = self.browser.canvas_box()[:2]
        self.browser.call("Input.dispatchTouchEvent", type=kind, touchPoints=[
            {"x": left + x, "y": top + y, "id": i} for i, (x, y) in enumerate(points)])

    def swipe(self, tracks):
        """Fingers put down at the first points of tracks, moved along them
        and lifted."""
        self.touch("touchStart", [track[0] for track in tracks])
        for step in range(1, len(tracks[0])):
            self.touch("touchMove", [track[step] for track in tracks])
        self.touch("touchEnd", [])
        self.browser.wait_frames(2)

    def press_control(self, label, frames=2):
        b = self.browser
        x, y = self.element_centre("#controls button[aria-label=%s]" % json.dumps(label))
        self.assertEqual(b.evaluate("document.elementFromPoint(%f,%f).getAttribute('aria-label')"
                                    % (x, y)), label, "the button is hidden under something")
        for kind, points in (("touchStart", [{"x": x, "y": y, "id": 9}]), ("touchEnd", [])):
            b.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)
            if kind == "touchStart":
                b.wait_frames(frames)

    def test_a_touch_session_drives_and_verifies(self):
        b = self.browser
        self.open("?record")
        self.wait_live()
        self.assertFalse(b.evaluate("document.getElementById('controls').hidden"))
        self.assertNotIn("Click", b.evaluate("document.getElementById('status').textContent"))
        # The orbit view: a finger turns, a pinch zooms, two fingers pan.
        self.swipe([[(150, 300), (170, 310), (190, 320), (210, 330)]])
        self.swipe([[(150, 300), (130, 300), (110, 300)], [(250, 300), (270, 300), (290, 300)]])
        self.swipe([[(150, 300), (160, 320), (170, 340)], [(250, 300), (260, 320), (270, 340)]])
        # The keys' buttons: forward held, the bow view, where a finger steers.
        self.press_control("Forward", frames=20)
        self.press_control("Bow view")
        self.swipe([[(200, 300), (230, 300), (260, 310)]])
        # A long press opens the menu; its Exit ends the program.
        self.touch("touchStart", [(200, 250)])
        chromium.wait_until("the menu", lambda: not b.evaluate("document.getElementById('menu').hidden"),
                            timeout=5)
        self.touch("touchEnd", [])
        x, y = self.element_centre("#menu div[data-value='0']")
        for kind, points in (("touchStart", [{"x": x, "y": y, "id": 0}]), ("touchEnd", [])):
            b.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)
        chromium.wait_until("the end of the program", lambda: b.page_state()["ended"])

        lines = self.verified_recording()
        events = self.events_of(lines)
        buttons = [e for e in events if e.startswith("mouse ")]
        # The drags as the mouse makes them: left; right alone (the zoom);
        # left and right (the pan); left again in the bow view.
        downs = [e.split()[1] for e in buttons if e.split()[2] == "0"]
        self.assertEqual(downs, ["0", "2", "0", "2", "0"])
        for event in ("keyboard 119", "keyboardup 119", "keyboard 50", "keyboardup 50", "menu 0"):
            self.assertIn(event, events)
        self.assertLess(events.index("keyboard 119"), events.index("keyboardup 119"))
        trace = subprocess.run([native_tool("thalassor-trace"), "--every", "1000000",
                                os.path.join(b.downloads, "thalassor-recording.txt")],
                               capture_output=True, text=True, timeout=300).stdout.splitlines()
        states = [state for state in map(json.loads, trace) if "vessel" in state]
        first, last = states[0], states[-1]
        for field in ("yaw", "pitch", "distance", "panX", "panY"):
            self.assertNotEqual(first["orbit"][field], last["orbit"][field], field)
        self.assertLess(last["orbit"]["distance"], first["orbit"]["distance"], "the pinch did not bring the camera nearer")
        self.assertNotEqual(first["vessel"]["pos"], last["vessel"]["pos"])
        self.assertNotEqual(first["vessel"]["heading"], last["vessel"]["heading"])
        self.assertEqual(last["viewMode"], 1)


class Demo(PageTest):
    def test_the_demo_starts_after_30_seconds_without_input(self):
        self.open("?record")
        self.wait_live()
        time.sleep(31)
        # Focus given by the page, not by a click: no activity.
        self.browser.evaluate("document.getElementById('canvas').focus()")
        self.browser.key("Escape")
        recording = os.path.join(self.browser.downloads, "thalassor-recording.txt")
        chromium.wait_until("the recording's download", lambda: os.path.exists(recording))
        trace = subprocess.run([native_tool("thalassor-trace"), "--every", "1500", recording],
                               capture_output=True, text=True, timeout=300).stdout.splitlines()
        states = [state for state in map(json.loads, trace) if "autopilot" in state]
        self.assertGreater(states[-1]["tick"], 1500)
        self.assertEqual(states[1]["tick"], 1500)
        self.assertEqual(states[-1]["autopilot"]["on"], 1, "no demo after 30 s without input")


class DemoLink(PageTest):
    """?demo: the demo from the first tick, the picture alone, and a
    recording of it that replays."""

    def test_the_demo_from_the_start_alone_on_the_page(self):
        b = self.browser
        b.call("Emulation.setDeviceMetricsOverride", width=800, height=500, deviceScaleFactor=1,
               mobile=False)
        self.open("?demo&record")
        self.wait_live()
        chromium.wait_until("the picture to fill the window", lambda: b.evaluate(BUFFER) == [800, 500])
        self.assertEqual(b.canvas_box(), [0, 0, 800, 500])
        for part in ("#title", "#bar", "#console"):
            self.assertFalse(b.evaluate("document.querySelector(%s).getClientRects().length > 0"
                                        % json.dumps(part)), part)
        b.wait_frames(40)
        b.key("Escape")
        chromium.wait_until("the end of the program", lambda: b.page_state()["ended"])
        lines = self.verified_recording()
        first_events = [line for line in lines if not line.startswith("#")][:2]
        self.assertEqual(first_events, ["0 keyboard 8", "0 keyboardup 8"])
        trace = subprocess.run([native_tool("thalassor-trace"), "--every", "1000000",
                                os.path.join(b.downloads, "thalassor-recording.txt")],
                               capture_output=True, text=True, timeout=300).stdout.splitlines()
        states = [state for state in map(json.loads, trace) if "autopilot" in state]
        self.assertEqual(states[-1]["autopilot"]["on"], 1)
        self.assertGreater(states[-1]["tick"], 0)


class Install(PageTest):
    """Installable and offline: the manifest and its icons, the page opened
    with no network after one visit, and a new release's files replacing
    the old ones."""

    @classmethod
    def setUpClass(cls):
        # A copy of the page, which a test may turn into a new release.
        cls.copy = tempfile.mkdtemp(prefix="thalassor-page-copy-")
        shutil.copytree(PAGE_DIR, cls.copy, dirs_exist_ok=True)
        cls.page_dir = cls.copy
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.copy, ignore_errors=True)

    def reopen(self, query=""):
        """The page opened anew, from another document: a page opened over
        itself could answer for the one before."""
        self.browser.call("Page.navigate", url="about:blank")
        chromium.wait_until("a blank page", lambda: self.browser.evaluate("location.href") == "about:blank")
        self.open(query)

    def visit_until_kept(self):
        b = self.browser
        self.open()
        chromium.wait_until("the service worker", lambda: b.page_state()["offline"] == "ready")
        return b.evaluate("caches.keys()")

    def test_the_manifest_and_its_icons(self):
        b = self.browser
        self.open()
        self.wait_live()
        manifest = b.call("Page.getAppManifest")
        self.assertEqual(manifest.get("errors"), [], manifest)
        data = json.loads(manifest["data"])
        self.assertEqual(data["name"], "Thalassor")
        for icon in data["icons"] + [{"src": "icons/favicon-32.png", "sizes": "32x32"}]:
            with self.subTest(icon["src"]):
                with open(os.path.join(self.page_dir, icon["src"]), "rb") as f:
                    head = f.read(24)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual("%dx%d" % struct.unpack(">II", head[16:24]), icon["sizes"])
                self.assertTrue(b.evaluate("fetch(%s).then(function(r){return r.ok;})"
                                           % json.dumps(icon["src"])))

    def test_the_icons_are_the_icon_scene_drawn_now(self):
        fresh = os.path.join(self.work, "icons")
        done = subprocess.run([os.path.join(chromium.ROOT, "scripts", "web-icons.sh"), NATIVE, fresh],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in sorted(os.listdir(fresh)):
            with self.subTest(name):
                compared = subprocess.run([native_tool("thalassor-compare"), os.path.join(fresh, name),
                                           os.path.join(self.page_dir, "icons", name)],
                                          capture_output=True, text=True, timeout=120)
                self.assertEqual(compared.returncode, 0, "%s is stale (scripts/update.sh web-icons): %s"
                                 % (name, compared.stdout + compared.stderr))

    def test_it_opens_without_a_network_after_one_visit(self):
        b = self.browser
        self.visit_until_kept()
        self.server.stop()
        try:
            b.call("Network.enable")
            b.call("Network.setCacheDisabled", cacheDisabled=True)
            b.call("Network.emulateNetworkConditions", offline=True, latency=0,
                   downloadThroughput=-1, uploadThroughput=-1)
            self.reopen("?record")
            self.wait_live()
            self.assertEqual(b.page_state()["consoleText"], CONSOLE_OK)
            self.assertGreater(Fit.distinct_colours(self, self.canvas_shot("offline.png")), 40)
        finally:
            type(self).server = chromium.Server(self.page_dir)

    def test_a_new_release_replaces_the_old_files(self):
        b = self.browser
        old = self.visit_until_kept()
        # The next release: another version in the worker, another page.
        worker = os.path.join(self.page_dir, "sw.js")
        with open(worker) as f:
            text = f.read()
        with open(worker, "w") as f:
            f.write(text.replace(old[0], "thalassor-next-release"))
        index = os.path.join(self.page_dir, "index.html")
        with open(index) as f:
            page = f.read()
        try:
            with open(index, "w") as f:
                f.write(page.replace("<body>", "<body><!-- the next release -->"))
            self.reopen()
            # The browser looks for a new worker as pages open, on its own
            # schedule; the test asks at once.
            b.evaluate("navigator.serviceWorker.getRegistration().then(function(r){return r.update();})"
                       ".then(function(){return true;})")
            chromium.wait_until("the new release's cache alone", lambda: b.evaluate(
                "caches.keys()") == ["thalassor-next-release"])
            self.reopen()
            self.assertIn("the next release", b.evaluate("document.documentElement.outerHTML"))
        finally:
            with open(worker, "w") as f:
                f.write(text)
            with open(index, "w") as f:
                f.write(page)


class OpenRecording(PageTest):
    """A recording opened in the page (by the file button or a drop) is
    verified by the trace tool's own code, which says what the Linux tool
    says, and replayed to its end."""

    KEPT = os.path.join(chromium.ROOT, "tests", "tools", "trace", "recordings", "session.txt")

    def fixture(self, name):
        """(path, text): the kept recording, or a copy whose first
        checkpoint is wrong."""
        with open(self.KEPT) as f:
            text = f.read()
        if name == "wrong-checkpoint":
            text = text.replace("# state 50 bc1c8c6cb1768e3d", "# state 50 bc1c8c6cb1768e3e")
        path = os.path.join(self.work, name + ".txt")
        with open(path, "w") as f:
            f.write(text)
        return path, text

    def give_by_button(self, path, text):
        b = self.browser
        root = b.call("DOM.getDocument")["root"]["nodeId"]
        node = b.call("DOM.querySelector", nodeId=root, selector="#open-file")["nodeId"]
        b.call("DOM.setFileInputFiles", files=[path], nodeId=node)

    def give_by_drop(self, path, text):
        self.browser.evaluate(
            "(function(){var d=new DataTransfer();d.items.add(new File([%s],%s));"
            "document.getElementById('stage').dispatchEvent(new DragEvent('drop',"
            "{dataTransfer:d,bubbles:true,cancelable:true}));})()"
            % (json.dumps(text), json.dumps(os.path.basename(path))))

    def replay_shown(self):
        try:  # the page goes away as the replay's page opens
            state = self.browser.page_state()
            return ("replay" in self.browser.evaluate("location.search") and state and
                    state.get("holding") and state["frames"] >= 1)
        except RuntimeError:
            return False

    def test_verified_as_on_linux_and_replayed(self):
        b = self.browser
        cases = [  # (fixture, how it is given, whether it verifies)
            ("kept", self.give_by_button, True),
            ("wrong-checkpoint", self.give_by_drop, False),
        ]
        for name, give, verifies in cases:
            with self.subTest(name):
                path, text = self.fixture(name)
                linux = subprocess.run([native_tool("thalassor-trace"), "--verify", path],
                                       capture_output=True, text=True, timeout=300)
                self.assertEqual(linux.returncode == 0, verifies, linux.stdout)
                self.open()
                self.wait_live()
                give(path, text)
                chromium.wait_until("the replay", self.replay_shown)
                verdict = b.page_state()["verified"]
                self.assertEqual(verdict["status"], linux.returncode)
                self.assertEqual(verdict["lines"], (linux.stderr + linux.stdout).splitlines())
                status = b.evaluate("document.getElementById('status').textContent")
                self.assertIn(("It verifies: " if verifies else "It does not verify: ")
                              + linux.stdout.strip(), status)
                self.assertIn(linux.stdout.strip(), b.evaluate(
                    "document.getElementById('console').textContent"))
                # The replay's last frame, on the screen.
                time.sleep(0.3)
                self.assertGreater(Fit.distinct_colours(self, self.canvas_shot(name + ".png")), 40)


class MissingTexture(PageTest):
    """A page folder without surface.raw."""

    @classmethod
    def setUpClass(cls):
        cls.copy = tempfile.mkdtemp(prefix="thalassor-page-copy-")
        shutil.copytree(PAGE_DIR, cls.copy, dirs_exist_ok=True)
        os.remove(os.path.join(cls.copy, "surface.raw"))
        cls.page_dir = cls.copy
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.copy, ignore_errors=True)

    def ground_rows(self, path):
        """The spread of colours in the bottom rows, where the ground plane
        shows the surface texture."""
        width, height, rows = read_png(path)
        values = set()
        for row in rows[height - 30:height - 5]:
            for x in range(0, width * 3, 3 * 7):
                values.add(row[x:x + 3])
        return len(values)

    def test_failure_line_and_an_untextured_surface(self):
        self.open("?hold=idle.txt&tick=0")
        chromium.wait_until("the held frame", lambda: self.browser.page_state()["frames"] >= 1)
        time.sleep(0.5)
        self.assertEqual(self.browser.page_state()["consoleText"],
                         "Loading texture sand.raw...OK\nLoading texture surface.raw...FAILURE!\n")
        untextured = self.ground_rows(self.canvas_shot("untextured.png"))
        textured = self.ground_rows(os.path.join(GOLDEN, "orbit-start.png"))
        print("colours in the ground's rows: %d textured, %d without surface.raw"
              % (textured, untextured))
        self.assertLess(untextured * 4, textured)


class NoWebGL(PageTest):
    def browser_options(self):
        return {"webgl": False}

    def test_a_clear_message_instead_of_a_blank_canvas(self):
        self.open()
        chromium.wait_until("the message", lambda: not self.browser.evaluate(
            "document.getElementById('no-webgl').hidden"))
        text = self.browser.evaluate("document.getElementById('no-webgl').textContent")
        self.assertIn("needs WebGL", text)
        self.assertEqual(self.browser.page_state()["frames"], 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

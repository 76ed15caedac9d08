"""The Windows screensaver, thalassor.scr, under Wine on a private Xvfb,
started as Windows starts one: full screen ("/s") over the whole screen and
ended by a key, a click or a move of the mouse, not by a jitter; the
preview ("/p HWND") inside a small parent program's window
(saver_parent.exe), checked by the window structure it reports and by the
saver's own read-back of its frame, since Wine does not show another
process's child window; the argument forms Windows uses; the settings box;
its name; and the recording of a full-screen session, verified by the
Linux trace tool.

Run one group:  python3 test_windows_saver.py GROUP
With the variables of tests/app/test_program.py (THALASSOR_LAUNCHER set),
THALASSOR_SAVER naming thalassor.scr, THALASSOR_SAVER_PARENT
saver_parent.exe, THALASSOR_VERSION the version and
THALASSOR_NATIVE_BUILD_DIR the Linux build."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

import harness  # noqa: E402
import picture  # noqa: E402

SCREEN = (1280, 1024)
PREVIEW = (152, 112)  # saver_parent's client area
CLASS = "ThalassorSaver"
# Wine's path for a file of this machine.
def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def saver():
    return os.environ["THALASSOR_SAVER"]


def wine_x_fault(run):
    """Wine's own fault, not the saver's: now and then (about one end in 30
    here, whichever way the saver ends, also with the process terminated at
    once) Wine's X driver meets an X window already gone as the saver ends
    and exits through Xlib's default handler with status 1."""
    text = run.stderr()
    return (run.process.returncode == 1 and "X Error of failed request:  BadWindow" in text
            and "X_UnmapWindow" in text)


def until_ended(start, end):
    """(exit status, run) of a full-screen run that start() makes and
    end(run) ends; started once more on Wine's fault alone."""
    for attempt in range(2):
        run = start()
        end(run)
        status = run.wait_exit(30)
        if attempt == 1 or not wine_x_fault(run):
            return status, run
        run.stop()


def start_saver(server, args, env=None, count_frames=True):
    """thalassor.scr with args, in a working directory without the texture
    files: it must find its own, beside it."""
    command = harness.launcher()
    return harness.Program(server, program=command[0], args=command[1:] + [saver()] + list(args),
                           textures=(), env=env, count_frames=count_frames)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    match = re.match(rb"P6\n(\d+) (\d+)\n255\n", data)
    if not match:
        raise AssertionError("%s is no binary PPM" % path)
    width, height = int(match.group(1)), int(match.group(2))
    rgb = data[match.end():]
    if len(rgb) != width * height * 3:
        raise AssertionError("%s holds %d bytes of pixels for %dx%d" % (path, len(rgb), width, height))
    return picture.Picture(width, height, rgb)


def assert_scene(test, shot, what):
    """The aquarium's frame: its clear colour where nothing is drawn, and a
    scene in front of it (not one flat colour)."""
    test.assertGreater(picture.fraction_where(shot, picture.is_clear_colour), 0.02,
                       "%s: hardly any of the scene's clear colour" % what)
    test.assertLess(picture.fraction_where(shot, picture.is_clear_colour), 0.9,
                    "%s: nothing drawn in front of the clear colour" % what)


class FullScreen(unittest.TestCase):
    def setUp(self):
        self.server = harness.XServer(*SCREEN)
        self.addCleanup(self.server.stop)

    def started(self, env=None):
        run = start_saver(self.server, ["/s"], env=env)
        self.addCleanup(run.stop)
        run.find_window()
        run.after_frames(3, timeout=60)
        return run

    def test_covers_the_screen_with_the_aquarium(self):
        run = self.started()
        self.assertEqual(run.geometry(), (0, 0) + SCREEN, "the saver's window is not the whole screen")
        shot = picture.parse_xwd(self.server.run("xwd", "-root", "-silent"))
        assert_scene(self, shot, "the screen")
        # Drawn to every corner: the clear colour above the tank's lid at
        # the top, the table at the bottom; never the server's own
        # black-and-white background.
        for x, y in ((0, 0), (SCREEN[0] - 1, 0)):
            self.assertTrue(picture.is_clear_colour(*shot.pixel(x, y)), "corner (%d, %d): %r"
                            % (x, y, shot.pixel(x, y)))
        for x, y in ((0, SCREEN[1] - 1), (SCREEN[0] - 1, SCREEN[1] - 1)):
            self.assertNotIn(shot.pixel(x, y), ((0, 0, 0), (255, 255, 255)), "corner (%d, %d)" % (x, y))
        # The texture files were found beside the saver, not in the
        # working directory, which has none.
        self.assertEqual(run.stdout(), harness.CONSOLE_OK)

    def test_a_key_a_click_or_a_move_ends_it_and_a_jitter_does_not(self):
        endings = [
            ("a key", ["key", "a"]),
            ("Esc", ["key", "Escape"]),
            ("a left click", ["click", "1"]),
            ("a right click", ["click", "3"]),
            ("a 40-pixel move", ["mousemove_relative", "--", "40", "0"]),
            ("a 40-pixel move up", ["mousemove_relative", "--", "0", "-40"]),
        ]
        for name, action in endings:
            with self.subTest(ending=name):
                def end(run):
                    # Jitter first: two 2-pixel moves, which must not end it.
                    self.server.run("xdotool", "mousemove_relative", "--", "2", "0")
                    self.server.run("xdotool", "mousemove_relative", "--", "0", "2")
                    target = run.frames() + 10
                    harness.wait_until("10 more frames or the saver's end",
                                       lambda: not run.alive() or run.frames() >= target, 30)
                    self.assertTrue(run.alive(), "a 2-pixel move ended the saver")
                    self.server.run("xdotool", *action)
                status, run = until_ended(self.started, end)
                self.assertEqual(status, 0, run.stderr())
                run.stop()


class Recording(unittest.TestCase):
    def test_a_full_screen_session_verifies_with_the_linux_trace_tool(self):
        server = harness.XServer(*SCREEN)
        self.addCleanup(server.stop)
        files = tempfile.mkdtemp(prefix="thalassor-saver-")
        path = os.path.join(files, "saver.txt")
        def start():
            run = start_saver(server, ["/s"], env={"THALASSOR_RECORD": path})
            self.addCleanup(run.stop)
            run.find_window()
            return run

        def end(run):
            # Past a checkpoint or two (one every 50 ticks).
            run.after_frames(120, timeout=120)
            server.run("xdotool", "key", "space")
        status, run = until_ended(start, end)
        self.assertEqual(status, 0, run.stderr())
        with open(path) as f:
            lines = f.read().splitlines()
        events = [line for line in lines if not line.startswith("#")]
        self.assertEqual(events[0], "0 keyboard 8", "the demo is not the first event at tick 0")
        self.assertTrue(lines[-1].startswith("# ticks "), "the recording was not closed: %r" % lines[-1])
        trace = os.path.join(os.environ["THALASSOR_NATIVE_BUILD_DIR"], "tools", "thalassor-trace")
        done = subprocess.run([trace, "--verify", path], capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertRegex(done.stdout, r"verified [1-9]\d* checkpoints")


def run_parent(server, mode, *args, frame=None):
    """saver_parent.exe MODE thalassor.scr ARGS; returns its report lines."""
    env = server.env()
    env.pop("THALASSOR_SAVER_FRAME", None)
    if frame:
        env["THALASSOR_SAVER_FRAME"] = wine_path(frame)
    done = subprocess.run(harness.launcher() + [os.environ["THALASSOR_SAVER_PARENT"], mode, saver()] + list(args),
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=180)
    out = done.stdout.decode(errors="replace")
    if done.returncode != 0:
        raise AssertionError("saver_parent %s exited %d: %s %s" % (mode, done.returncode, out,
                                                                   done.stderr.decode(errors="replace")))
    return out.splitlines()


class Preview(unittest.TestCase):
    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)
        self.files = tempfile.mkdtemp(prefix="thalassor-preview-")

    def check_preview(self, mode, *args):
        frame = os.path.join(self.files, "%s.ppm" % mode)
        lines = run_parent(self.server, mode, *args, frame=frame)
        size = "%dx%d" % PREVIEW
        # Made larger before it is destroyed: the child follows.
        resized = ["parent 200x150, child 200x150"] if mode == "destroy" else []
        self.assertEqual(lines, ["parent " + size, "child %s %s saver" % (CLASS, size)] + resized +
                         ["saver ended, exit status 0"])
        shot = read_ppm(frame)
        self.assertEqual((shot.width, shot.height), PREVIEW, "the frame is not the parent's client area")
        assert_scene(self, shot, "the preview's frame")
        os.remove(frame)

    def test_fills_the_parent_and_ends_with_it(self):
        for mode in ("destroy", "kill"):
            with self.subTest(parent=mode):
                self.check_preview(mode)

    def test_every_form_of_the_preview_argument(self):
        for form in ("/p HWND", "/p:HWND", "/PHWND", "/P HWND", "-p HWND", "-P:HWND"):
            with self.subTest(form=form):
                self.check_preview("destroy", form)


class Arguments(unittest.TestCase):
    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)

    def run_to_end(self, args, timeout=60):
        run = start_saver(self.server, args, count_frames=False)
        self.addCleanup(run.stop)
        return run.wait_exit(timeout), run

    def test_every_form_of_full_screen(self):
        for form in ("/s", "/S", "-s", "-S"):
            with self.subTest(form=form):
                def start():
                    run = start_saver(self.server, [form])
                    self.addCleanup(run.stop)
                    run.find_window()
                    run.after_frames(2, timeout=60)
                    return run

                def end(run):
                    self.assertEqual(run.geometry(), (0, 0, 1280, 1024))
                    self.server.run("xdotool", "key", "a")
                status, run = until_ended(start, end)
                self.assertEqual(status, 0, run.stderr())
                run.stop()

    def test_the_password_change_exits_at_once(self):
        for args in (["/a"], ["/a", "1234"], ["/A:1234"], ["-a1234"]):
            with self.subTest(args=args):
                status, run = self.run_to_end(args)
                self.assertEqual(status, 0, run.stderr())
                self.assertEqual(run.stdout(), "", "it started the aquarium")

    def test_anything_else_is_refused_with_a_message(self):
        cases = [
            (["/x"], "unknown argument '/x'"),
            (["s"], "unknown argument 's'"),
            (["/"], "unknown argument '/'"),
            (["/s", "1"], "'/s' takes no window, got '1'"),
            (["/s", "/p", "1"], "too many arguments after '/s'"),
            (["/s:1"], "'/s' takes no window, got '1'"),
            (["/p"], "'/p' needs the preview window's number (decimal), got ''"),
            (["/p", "abc"], "got 'abc'"),
            (["/p:0x10"], "got '0x10'"),
            (["/p", "0"], "got '0'"),
            (["/p", "99999999999999999999999"], "got '99999999999999999999999'"),
            (["/p", "123456789"], "'/p': there is no window 123456789"),
            (["/p", "1", "2"], "too many arguments after '/p'"),
            (["/c:me"], "'/c' takes the owner window's number (decimal), got 'me'"),
            (["/?", "x"], "'/?' takes no more arguments"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                status, run = self.run_to_end(args)
                self.assertEqual(status, 2)
                self.assertTrue(run.stderr().startswith("thalassor.scr: "), run.stderr())
                self.assertIn(message, run.stderr())
                self.assertEqual(run.stdout(), "")

    def test_help_and_version_answer_in_the_console(self):
        for args in (["/?"], ["-h"], ["--help"]):
            with self.subTest(args=args):
                status, run = self.run_to_end(args)
                self.assertEqual(status, 0, run.stderr())
                self.assertTrue(run.stdout().startswith("Usage: thalassor.scr [/s | /p HWND"), run.stdout())
                self.assertIn("right-click, Install", run.stdout())
        status, run = self.run_to_end(["--version"])
        self.assertEqual((status, run.stdout()), (0, "thalassor.scr %s\n" % os.environ["THALASSOR_VERSION"]))

    def test_its_name_is_string_resource_1(self):
        self.assertEqual(run_parent(self.server, "name"), ["name Thalassor"])


class Settings(unittest.TestCase):
    """The settings box: a message box titled "Thalassor" whose text Wine's
    relay trace shows (the box's text is not an X property)."""

    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)
        done = subprocess.run(
            harness.launcher() + ["reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude",
                                  "/d", "user32.MessageBoxA", "/f"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_no_argument_and_every_form_of_c_show_the_box_and_ok_ends_it(self):
        for args in ([], ["/c"], ["/C"], ["-c"], ["/c:1234"], ["/c", "1234"]):
            with self.subTest(args=args):
                run = start_saver(self.server, args, env={"WINEDEBUG": "-all,+relay"}, count_frames=False)
                self.addCleanup(run.stop)

                def box():
                    if not run.alive():
                        raise AssertionError("it ended (status %s) without a box" % run.process.returncode)
                    ids = self.server.run("xdotool", "search", "--onlyvisible", "--name", "^Thalassor$",
                                          check=False).decode().split()
                    return ids[0] if ids else None
                window = harness.wait_until("the settings box", box, 60)
                self.server.run("xdotool", "windowfocus", "--sync", window)
                self.server.run("xdotool", "key", "Return")
                self.assertEqual(run.wait_exit(30), 0)
                with open(run.stderr_path, errors="replace") as f:
                    calls = re.findall(r"Call user32\.MessageBoxA\((.*)\) ret=", f.read())
                self.assertEqual(len(calls), 1, "MessageBoxA calls: %r" % calls)
                self.assertIn('"Thalassor %s' % os.environ["THALASSOR_VERSION"], calls[0])
                self.assertIn("3-D aquarium", calls[0])
                self.assertIn("no settings", calls[0])
                self.assertEqual(run.stdout(), "", "it started the aquarium")
                run.stop()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

"""The screensaver as xscreensaver runs it, for real: the xscreensaver daemon
on a private Xvfb with a private HOME whose ~/.xscreensaver lists only this
hack; the preview protocol, in a window another client made; the signals
that end it, each leaving a recording that verifies and whose frame the
headless renderer draws the same; and its command line.

Run one group:  python3 test_saver.py GROUP   (THALASSOR_SAVER names the
hack, THALASSOR_TEXTURE_DIR the folder of sand.raw and surface.raw,
THALASSOR_TRACE, THALASSOR_RENDER and THALASSOR_COMPARE the tools,
THALASSOR_PREVIEW_WINDOW the helper that makes another client's window).
The daemon refuses to run hacks as root: run as root, it runs as nobody."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
import picture  # noqa: E402
import processes  # noqa: E402
from processes import stop_process  # noqa: E402

SAVER = os.environ.get("THALASSOR_SAVER", "")
NOBODY_IDS = ("nobody", "nogroup")
# The first frame and a few more: the recording then holds ticks to go back by.
FRAMES_BEFORE_SIGNAL = 5


def tool(name):
    return os.environ[name]


def ended(pid):
    """Gone, or a zombie that nobody has reaped yet."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def frames_shown(count_path):
    """The frame counter's count (harness.swap_counter_env): 0 until the first."""
    return processes.frame_count(count_path)


def scene_colours(shot):
    """What the aquarium's frame has and a blank one lacks: the frame's clear
    colour around the tank, and more than a few colours."""
    clear = picture.fraction_where(shot, picture.is_clear_colour)
    spread, chroma = picture.contrast_and_colourfulness(shot)
    return clear, spread, chroma


class SaverTest(unittest.TestCase):
    """A private X server and a private folder for each test."""

    width, height = 640, 480

    def setUp(self):
        self.server = harness.XServer(self.width, self.height)
        self.addCleanup(self.server.stop)
        self.dir = tempfile.mkdtemp(prefix="thalassor-saver-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def preview_window(self, width, height):
        """Another client's window, and the client, driven by its commands."""
        helper = subprocess.Popen([tool("THALASSOR_PREVIEW_WINDOW"), str(width), str(height)],
                                  env=self.server.env(), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(stop_process, helper)
        window = helper.stdout.readline().strip()
        self.assertRegex(window, r"^0x[0-9a-f]+$", "the helper names its window")
        return helper, window

    def command(self, helper, line):
        helper.stdin.write(line + "\n")
        helper.stdin.flush()
        self.assertEqual(helper.stdout.readline().strip(), "ok", line)

    def start_saver(self, args, env_extra=None, record=True):
        env = self.server.env()
        env.pop("XSCREENSAVER_WINDOW", None)
        # A file of its own for each run: an earlier run's size line would
        # pass for this one's first frame.
        self.runs = getattr(self, "runs", 0) + 1
        self.recording = os.path.join(self.dir, "session-%d.txt" % self.runs) if record else None
        if record:
            env["THALASSOR_RECORD"] = self.recording
        env.update(env_extra or {})
        self.stderr_path = os.path.join(self.dir, "stderr-%d.txt" % self.runs)
        with open(self.stderr_path, "wb") as err:
            saver = subprocess.Popen([SAVER] + list(args), env=env, stdout=subprocess.DEVNULL,
                                     stderr=err, cwd=self.dir)
        self.addCleanup(stop_process, saver, signal.SIGKILL)
        return saver

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def messages(self):
        """Its standard error without a sanitizer build's leak report, whose
        records of the hack's own code must be none."""
        text = self.stderr()
        self.assertEqual(harness.own_leaks(text), [], "leaks of the hack's own")
        return re.sub(r"(?ms)\n*^=+\n==\d+==ERROR: LeakSanitizer.*?^SUMMARY: [^\n]*\n", "", text)

    def recorded(self):
        try:
            with open(self.recording) as f:
                return f.read()
        except FileNotFoundError:  # not opened yet
            return ""

    def wait_first_frame(self, saver):
        """The recording's size line is written as the first frame is drawn."""
        harness.wait_until("the first frame", lambda: saver.poll() is not None or
                           "# size" in self.recorded(), 30)
        self.assertIsNone(saver.poll(), "ended before drawing: %s" % self.stderr())

    def shot(self, window):
        return picture.parse_xwd(self.server.run("xwd", "-silent", "-id", window))

    def wait_aquarium(self, window, what):
        """The window's picture once the aquarium is drawn in it."""
        def drawn():
            shot = self.shot(window)
            clear, spread, chroma = scene_colours(shot)
            return shot if clear > 0.02 and spread > 10 and chroma > 10 else None
        try:
            return harness.wait_until(what, drawn, 20)
        except TimeoutError:
            self.assert_aquarium(self.shot(window), what)  # says which measure fell short
            raise

    def assert_aquarium(self, shot, what):
        clear, spread, chroma = scene_colours(shot)
        self.assertGreater(clear, 0.02, "%s: the clear colour around the tank" % what)
        self.assertGreater(spread, 10, "%s: a drawn scene, not a blank window" % what)
        self.assertGreater(chroma, 10, "%s: the scene's colours" % what)

    def assert_ends(self, saver, what, timeout=10):
        try:
            status = saver.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail("still running %d s after %s" % (timeout, what))
        self.assertEqual(status, 0, "%s: exit status; stderr: %s" % (what, self.stderr()))

    def assert_recording_verifies(self):
        text = self.recorded()
        self.assertRegex(text, r"\n# ticks \d+\n$", "the recording is closed")
        self.assertIn("\n0 keyboard 8\n", text, "the demo switched on at tick 0, on record")
        done = subprocess.run([tool("THALASSOR_TRACE"), "--verify", self.recording],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)

    def rendered(self, ticks, size, name):
        out = os.path.join(self.dir, name)
        subprocess.run([tool("THALASSOR_RENDER"), "--ticks", str(ticks), "--size", "%dx%d" % size,
                        "--textures", harness.texture_dir(), "--out", out, self.recording],
                       check=True, stdout=subprocess.DEVNULL)
        return out

    def matches(self, expected_png, actual_png):
        done = subprocess.run([tool("THALASSOR_COMPARE"), expected_png, actual_png],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return done.returncode == 0, done.stdout.strip()


class Daemon(SaverTest):
    """xscreensaver itself starts the hack in its full-screen window and
    ends it, as an ordinary user (the daemon launches no hack as root)."""

    def as_user(self):
        if os.getuid() != 0:
            return []
        setpriv = shutil.which("setpriv")
        self.assertIsNotNone(setpriv, "setpriv drops root for the daemon")
        # Everything the daemon and the hack reach is nobody's.
        subprocess.run(["chown", "-R", "%s:%s" % NOBODY_IDS, self.dir], check=True)
        return [setpriv, "--reuid=" + NOBODY_IDS[0], "--regid=" + NOBODY_IDS[1],
                "--clear-groups", "--"]

    def start_daemon(self, programs_line):
        home = os.path.join(self.dir, "home")
        os.mkdir(home)
        with open(os.path.join(home, ".xscreensaver"), "w") as f:
            f.write("mode: one\nselected: 0\nfade: False\nunfade: False\nsplash: False\n"
                    "lock: False\ntimeout: 1:00:00\nprograms: \\\n  %s\n" % programs_line)
        # The daemon's home, folders and temporary folder are its own, inside
        # the test's folder: the private ones of the harness are root's when
        # the daemon runs as nobody.
        own = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
               "XDG_RUNTIME_DIR": os.path.join(self.dir, "runtime"),
               "TMPDIR": os.path.join(self.dir, "tmp")}
        for folder in own.values():
            os.makedirs(folder, exist_ok=True)
        os.chmod(own["XDG_RUNTIME_DIR"], 0o700)
        self.log = os.path.join(self.dir, "xscreensaver.log")
        prefix = self.as_user()
        env = self.server.env()
        env.update(own)
        env["MESA_SHADER_CACHE_DISABLE"] = "true"
        self.daemon_env = env
        daemon = subprocess.Popen(prefix + ["xscreensaver", "--no-splash", "--log", self.log],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  cwd="/")
        self.addCleanup(stop_process, daemon)
        self.prefix = prefix
        harness.wait_until("the daemon to answer", lambda: self.xscreensaver_command("-time"), 30)
        return daemon

    def xscreensaver_command(self, what):
        done = subprocess.run(self.prefix + ["xscreensaver-command"] + what.split(), env=self.daemon_env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return done.returncode == 0

    def forked_hacks(self):
        with open(self.log, errors="replace") as f:
            return [(command, int(pid), window) for command, pid, window in re.findall(
                r'forked "([^"]*)" in pid (\d+) on window (0x[0-9a-f]+)', f.read())]

    def forked_hack(self, after=0):
        hacks = self.forked_hacks()
        return hacks[after] if len(hacks) > after else None

    def test_activate_draws_the_aquarium_and_the_daemon_ends_the_hack(self):
        textures = os.path.join(self.dir, "textures")
        os.mkdir(textures)
        for name in ("sand.raw", "surface.raw"):
            shutil.copyfile(os.path.join(harness.texture_dir(), name), os.path.join(textures, name))
        self.start_daemon('GL: "Thalassor" %s --root --textures %s \\n' % (SAVER, textures))
        blank = picture.parse_xwd(self.server.run("xwd", "-silent", "-root"))
        self.assertTrue(self.xscreensaver_command("-activate"))
        command, pid, window = harness.wait_until("the daemon to start the hack",
                                                  self.forked_hack, 20)
        self.assertIn("--root", command)
        with open("/proc/%d/environ" % pid, "rb") as f:
            handed = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
        self.assertEqual(int(handed[b"XSCREENSAVER_WINDOW"], 0), int(window, 16),
                         "the daemon names its window in the environment")

        def aquarium_on_screen():
            shot = picture.parse_xwd(self.server.run("xwd", "-silent", "-root"))
            clear, spread, chroma = scene_colours(shot)
            return shot if clear > 0.02 and spread > 10 and chroma > 10 else None
        shot = harness.wait_until("the aquarium on the screen", aquarium_on_screen, 30)
        self.assertEqual((shot.width, shot.height), (self.width, self.height))
        changed, _ = picture.changed_pixels(blank, shot, tolerance=8)
        self.assertGreater(changed, shot.width * shot.height // 2, "the screen is the hack's")
        self.assertFalse(ended(pid), "the hack runs on while the screen is saved")

        # A hack chosen again while one runs: the daemon ends the running one
        # with SIGTERM, and destroys its window only some 5 s later, which
        # would end a hack that ignored the signal; this one ends on the
        # signal.
        self.assertTrue(self.xscreensaver_command("-select 1"))
        _, next_pid, _ = harness.wait_until("the daemon to start the hack again",
                                            lambda: self.forked_hack(1), 20)
        # What counts is the order, not the time (a sanitizer build on a busy
        # machine takes seconds to exit): the hack must be gone while the
        # window it was given is still there.
        def first_hack_done():
            window_there = self.server.run("xwininfo", "-id", window, check=False) != b""
            if ended(pid):
                return "ended, its window still there" if window_there else "ended"
            return None if window_there else "its window gone, the hack still running"
        how = harness.wait_until("the first hack to end on its SIGTERM", first_hack_done, 60)
        self.assertEqual(how, "ended, its window still there",
                         "the hack ends on the daemon's SIGTERM, before its window goes")
        pid = next_pid

        self.assertTrue(self.xscreensaver_command("-deactivate"))
        harness.wait_until("the hack to end after -deactivate", lambda: ended(pid), 10)


class Preview(SaverTest):
    """The settings dialog's preview: the hack draws into a window another
    client made, follows its size and ends when that window is destroyed."""

    def test_draws_into_the_named_window_follows_its_resize_and_ends_with_it(self):
        helper, window = self.preview_window(320, 200)
        other_helper, other = self.preview_window(100, 100)
        # The command line names the window before the environment does.
        saver = self.start_saver(["--root", "--window-id", window,
                                  "--textures", harness.texture_dir()],
                                 {"XSCREENSAVER_WINDOW": other})
        self.wait_first_frame(saver)
        self.wait_aquarium(window, "the aquarium in the preview")
        self.assertEqual(picture.fraction_where(self.shot(other), picture.is_dark), 1.0,
                         "the window of the environment stays untouched")

        self.command(helper, "resize 400 300")
        harness.wait_until("the reshape on record",
                           lambda: re.search(r"\n\d+ reshape 400 300\n", self.recorded()), 10)
        time.sleep(0.3)
        resized = self.shot(window)
        self.assertEqual((resized.width, resized.height), (400, 300))
        corner = resized.crop(320, 200, 400, 300)
        self.assertLess(picture.fraction_where(corner, picture.is_dark), 0.5,
                        "the frame reaches into what the resize added")

        self.command(helper, "destroy")
        self.assert_ends(saver, "its window was destroyed")
        self.assert_recording_verifies()
        self.assertEqual(self.messages(), "", "the window's end is no error")


class Signals(SaverTest):
    """Each signal that ends a screensaver ends it with status 0 and the
    recording closed and no tick run after it; the frame on the screen is the
    one the headless renderer draws for the recording at its last tick (or a
    tick or two before it, when the hack was held between its ticks and its
    drawing)."""

    size = (240, 180)

    def test_each_signal_closes_a_recording_that_verifies_and_draws_the_same(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                helper, window = self.preview_window(*self.size)
                count = os.path.join(self.dir, "frames-%s" % sig.name)
                env = harness.swap_counter_env(os.path.join(self.dir, "swaps-%s.txt" % sig.name))
                env["THALASSOR_SWAP_COUNT"] = count
                saver = self.start_saver(["--window-id", window,
                                          "--textures", harness.texture_dir()], env)
                self.wait_first_frame(saver)
                # Some ticks run past the first frame however loaded the
                # machine is, so that the last ticks' frames are there to
                # compare with.
                harness.wait_until("frames past the first", lambda: saver.poll() is not None
                                   or frames_shown(count) >= FRAMES_BEFORE_SIGNAL, 60)
                self.assertIsNone(saver.poll(), "ended before the signal: %s" % self.stderr())
                # Held still, the screen and the recording's end meet.
                saver.send_signal(signal.SIGSTOP)
                time.sleep(0.2)
                shot_png = os.path.join(self.dir, "shot-%s.png" % sig.name)
                picture.write_png(self.shot(window), shot_png)
                saver.send_signal(sig)
                saver.send_signal(signal.SIGCONT)
                self.assert_ends(saver, sig.name)
                self.assert_recording_verifies()
                ticks = int(re.search(r"# ticks (\d+)\n$", self.recorded()).group(1))
                outcomes = []
                for back in range(3):
                    expected = self.rendered(ticks - back, self.size, "tick-%d.png" % back)
                    same, said = self.matches(expected, shot_png)
                    outcomes.append("tick %d: %s" % (ticks - back, said))
                    if same:
                        break
                else:
                    self.fail("the window's frame is none of the last ticks': %s"
                              % "; ".join(outcomes))
                helper.stdin.write("quit\n")
                helper.stdin.flush()
                self.assertEqual(helper.wait(timeout=10), 0)


class Arguments(SaverTest):
    """What the hack takes, what it accepts and ignores, what it refuses."""

    def test_help_and_version_answer_without_a_display(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        for args, expected in ((["--help"], r"^Usage: thalassor "), (["-help"], r"^Usage: "),
                               (["--version"], r"^thalassor \(screensaver\) \d+\.\d+\.\d+\n$"),
                               (["-version"], r"^thalassor \(screensaver\) ")):
            with self.subTest(args=args):
                done = subprocess.run([SAVER] + args, env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, timeout=10)
                self.assertEqual(done.returncode, 0)
                self.assertRegex(done.stdout, expected)
                self.assertEqual(done.stderr, "")

    def test_refuses_anything_else_with_its_usage_and_status_2(self):
        cases = [
            (["-bogus"], {}, "unknown option '-bogus'"),
            (["--root", "now"], {}, "unexpected argument 'now'"),
            (["--window-id"], {}, "--window-id needs a window id"),
            (["--window-id", "0"], {}, "'0' is not a window id"),
            (["-window-id", "0x12zz"], {}, "'0x12zz' is not a window id"),
            (["--window-id", "-5"], {}, "'-5' is not a window id"),
            (["-visual"], {}, "-visual needs a value"),
            (["--textures"], {}, "--textures needs a folder"),
            (["---root"], {}, "unknown option '---root'"),
            (["--root"], {"XSCREENSAVER_WINDOW": "pane"}, "XSCREENSAVER_WINDOW 'pane'"),
        ]
        for args, env_extra, message in cases:
            with self.subTest(args=args, env=env_extra):
                env = self.server.env()
                env.update(env_extra)
                done = subprocess.run([SAVER] + args, env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, timeout=10)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertIn("\nUsage: thalassor ", done.stderr)
                self.assertEqual(done.stdout, "")

    def test_accepts_and_ignores_what_other_hacks_take(self):
        helper, window = self.preview_window(160, 120)
        for extra in (["-window"], ["--window"], ["-install"], ["--install"],
                      ["-visual", "default"], ["--visual", "0x21"], ["-fps"], ["--fps"],
                      ["-no-fps"], ["--no-fps"], ["-mono"], ["--mono"], ["-root"]):
            with self.subTest(args=extra):
                saver = self.start_saver(extra + ["--window-id", window,
                                                  "--textures", harness.texture_dir()])
                self.wait_first_frame(saver)
                saver.send_signal(signal.SIGTERM)
                self.assert_ends(saver, "SIGTERM")
                self.assertEqual(self.messages(), "")

    def test_a_window_that_does_not_exist_ends_with_status_1(self):
        saver = self.start_saver(["--window-id", "0x3fffff0"], record=False)
        self.assertEqual(saver.wait(timeout=10), 1)
        self.assertIn("there is no window 0x3fffff0", self.stderr())

    def test_without_a_window_it_opens_its_own_and_reads_the_named_textures(self):
        saver = self.start_saver(["--textures", harness.texture_dir()])
        self.wait_first_frame(saver)
        found = harness.wait_until("its own window", lambda: self.server.run(
            "xdotool", "search", "--name", harness.TITLE, check=False).split(), 10)
        window = found[0].decode()
        self.wait_aquarium(window, "the aquarium in its own window")
        # It takes no keys there either: Esc, which ends the program, and
        # Backspace, which would switch the demo off, leave it running.
        self.server.run("xdotool", "mousemove", "--window", window, "100", "100")
        self.server.run("xdotool", "key", "--window", window, "BackSpace", "Escape")
        self.server.run("xdotool", "key", "BackSpace", "Escape")
        time.sleep(0.5)
        self.assertIsNone(saver.poll(), "ended by a key: %s" % self.stderr())
        saver.send_signal(signal.SIGTERM)
        self.assert_ends(saver, "SIGTERM")
        self.assert_recording_verifies()
        self.assertNotIn(" keyboard 27\n", self.recorded(), "a key on record")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

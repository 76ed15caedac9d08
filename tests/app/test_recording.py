"""End-to-end tests of the flight recorder: the real program in a real X
window under Xvfb, driven by xdotool while THALASSOR_RECORD names a file, and
the recording replayed and verified by thalassor-trace.

Run one group:  python3 test_recording.py GROUP   (THALASSOR_PROGRAM,
THALASSOR_TEXTURE_DIR, THALASSOR_TRACE and THALASSOR_CLOSE_WINDOW name the
program, its textures, the trace tool and the window-closing helper)."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

CHECKPOINT = re.compile(r"^# state (\d+) ([0-9a-f]{16})$")


def trace_tool():
    return os.environ["THALASSOR_TRACE"]


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def verify(path):
    r = subprocess.run([trace_tool(), "--verify", path], capture_output=True, timeout=300)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def trace(path, *args):
    """The state lines of a recording's trace (not the closing quit line)."""
    r = subprocess.run([trace_tool(), *args, path], capture_output=True, timeout=300)
    if r.returncode != 0:
        raise AssertionError("thalassor-trace %s exited %d: %s"
                             % (" ".join(args), r.returncode, r.stderr.decode()))
    return [line for line in r.stdout.splitlines() if b'"vessel"' in line]


def lines_of(path):
    with open(path, encoding="ascii") as f:
        return f.read().splitlines()


def events(lines):
    """(tick, name, args) of every event line."""
    out = []
    for line in lines:
        words = line.split()
        if words and words[0].isdigit():
            out.append((int(words[0]), words[1], [int(w) for w in words[2:]]))
    return out


class RecordingTest(unittest.TestCase):
    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)
        self.dir = tempfile.mkdtemp(prefix="thalassor-rec-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.recording = os.path.join(self.dir, "session.txt")

    def start(self, record=None):
        env = {"THALASSOR_RECORD": record} if record is not None else {}
        program = harness.Program(self.server, env=env)
        self.addCleanup(program.stop)
        program.shown()
        return program

    def assert_exits_zero(self, program):
        status = program.wait_exit()
        self.assertEqual(status, 0, "exit status; stderr: %s" % program.stderr())
        self.assertEqual(harness.own_leaks(program.stderr()), [], "leaks of the program's own")

    def assert_verifies(self, path):
        status, out, err = verify(path)
        self.assertEqual(status, 0, "verify: %s%s" % (out, err))
        match = re.fullmatch(r"verified (\d+) checkpoints over (\d+) ticks\n", out)
        self.assertIsNotNone(match, out)
        self.assertEqual(err, "")
        return int(match.group(1)), int(match.group(2))


class RecordedSession(RecordingTest):
    """One session with every kind of input, then the idle demo."""

    def drive(self, program):
        p = program
        # Keys: thrust and a turn held, two bow bursts.
        p.key_down("w")
        time.sleep(0.4)
        p.key_down("Left")
        time.sleep(0.3)
        p.key_up("Left")
        p.key_up("w")
        p.key("Tab")
        time.sleep(0.2)
        p.key("Tab")
        # 'w' let go under Ctrl: the toolkit reports code 23.
        p.key_down("w")
        time.sleep(0.2)
        p.key_down("ctrl")
        p.key_up("w")
        p.key_up("ctrl")
        p.after_frames(3)
        # Drags in the orbit view: turn, zoom, pan.
        p.drag(1, (300, 240), (360, 260))
        p.drag(3, (300, 240), (300, 280))
        # Pause and single steps, driving while paused, then resume.
        p.key("Return")
        p.key_down("d")
        time.sleep(0.3)
        p.key_up("d")
        p.key("Return", "Return")
        time.sleep(0.5)
        p.key("BackSpace")
        # The bow view and a drag there, then menu choices.
        p.key("2")
        p.drag(1, (320, 240), (340, 220))
        p.choose_from_menu(1)
        p.after_frames(3)
        p.choose_from_menu(2)
        p.after_frames(3)
        p.key("1")
        # A resize.
        p.resize(800, 600)
        harness.wait_until("the window at 800x600", lambda: p.geometry()[2:] == (800, 600), 10)
        p.after_frames(3)
        p.point_at(400, 300)
        # Hidden with 'w' held: its release goes elsewhere.
        p.key_down("w")
        time.sleep(0.3)
        p.after_frames(2)
        self.server.run("xdotool", "windowunmap", "--sync", p.window)
        p.key_up("w")
        time.sleep(0.3)
        self.server.run("xdotool", "windowmap", "--sync", p.window)
        p.after_frames(3)
        p.point_at(400, 300)

    def test_every_kind_of_input_verifies_and_the_demo_starts(self):
        program = self.start(self.recording)
        self.drive(program)
        # Over 30 s without a key or a button: the demo starts.
        time.sleep(32)
        program.key("Escape")
        self.assert_exits_zero(program)
        # Kept beside the test's pictures, to be replayed when this fails.
        kept = os.path.join(os.environ.get("THALASSOR_E2E_PICTURES", self.dir),
                            "recorded-session.txt")
        shutil.copyfile(self.recording, kept)
        self.assertEqual(program.stdout(), harness.CONSOLE_OK, "the console, as without a recording")

        lines = lines_of(self.recording)
        self.assertEqual(lines[0], "# thalassor recording 1")
        self.assertEqual(lines[1], "# size 640 480")
        self.assertRegex(lines[-1], r"^# ticks \d+$")
        ticks = int(lines[-1].split()[2])
        self.assertEqual(events(lines)[-1][1:], ("keyboard", [27]), "Esc is the last event")

        kinds = {name for _, name, _ in events(lines)}
        for kind in ("keyboard", "keyboardup", "special", "specialup", "mouse", "motion", "menu",
                     "reshape", "windowstatus", "display"):
            self.assertIn(kind, kinds, "a %s event in the recording" % kind)
        recorded = events(lines)
        self.assertIn(("reshape", [800, 600]), [(n, a) for _, n, a in recorded])
        self.assertIn(("menu", [1]), [(n, a) for _, n, a in recorded])
        self.assertIn(("menu", [2]), [(n, a) for _, n, a in recorded])

        count, over = self.assert_verifies(self.recording)
        checkpoints = [CHECKPOINT.match(l) for l in lines if l.startswith("# state")]
        self.assertTrue(all(checkpoints))
        self.assertEqual(over, ticks)
        self.assertEqual(count, ticks // 50)
        self.assertEqual([int(m.group(1)) for m in checkpoints],
                         list(range(50, ticks + 1, 50)), "a checkpoint after every 50th tick")

        # Anyone with a trace can recompute a checkpoint.
        states = {json.loads(l)["tick"]: l for l in trace(self.recording, "--bubbles", "--every", "50")}
        for m in checkpoints:
            tick, want = int(m.group(1)), int(m.group(2), 16)
            self.assertEqual(fnv1a64(states[tick]), want, "FNV-1a of the trace line of tick %d" % tick)

        self.check_behaviour(lines)

    def check_behaviour(self, lines):
        """What the session did, as the verified replay shows it."""
        recorded = events(lines)
        full = {json.loads(l)["tick"]: json.loads(l) for l in trace(self.recording, "--every", "1")}
        # Ctrl: the release came as code 23 and let go of 'w'.
        ctrl = [t for t, n, a in recorded if n == "keyboardup" and a == [23]]
        self.assertTrue(ctrl, "the release of 'w' under Ctrl came as code 23")
        self.assertEqual(full[ctrl[0] + 1]["controls"]["moveForward"], 0, "'w' let go under Ctrl")
        # Hidden: 'w' was held, its release never came, the hide let go of it.
        hidden = [(i, t) for i, (t, n, a) in enumerate(recorded) if n == "windowstatus" and a == [0]]
        self.assertTrue(hidden, "the window was hidden")
        index, tick = hidden[0]
        last_w = max(i for i, (t, n, a) in enumerate(recorded[:index]) if n == "keyboard" and a == [119])
        self.assertNotIn(("keyboardup", [119]), [(n, a) for _, n, a in recorded[last_w:index]],
                         "the release of 'w' went elsewhere")
        self.assertEqual(full[tick]["controls"]["moveForward"], 1, "'w' held until hidden")
        self.assertEqual(full[tick + 1]["controls"]["moveForward"], 0, "hiding let go of 'w'")
        # Paused with single steps, then resumed.
        self.assertTrue(any(s["paused"] == 1 for s in full.values()), "the scene was paused")
        self.assertEqual(full[max(full)]["paused"], 0)
        # The idle demo started by itself before the Esc.
        last = full[max(full)]["autopilot"]
        self.assertEqual((last["on"], last["startedByIdle"]), (1, 1), "the idle demo runs at the end")


class KeyCodes(RecordingTest):
    """The codes a key arrives with, as the recording holds them: characters
    (Latin-1, with Shift and Ctrl applied) as keyboard events, the rest as
    the toolkit's special-key numbers, each press with its release; keys of
    neither kind are not reported. The desktop toolkit's window and the X11
    window run the same table."""

    # xdotool's name of the key, then the events it gives between the
    # press and the release (a modifier's own first and last).
    CASES = [
        ("a", [("keyboard", 97), ("keyboardup", 97)]),
        # xdotool lets go of the modifier first: the release is the plain key's.
        ("shift+a", [("special", 112), ("keyboard", 65), ("specialup", 112), ("keyboardup", 97)]),
        ("ctrl+a", [("special", 114), ("keyboard", 1), ("specialup", 114), ("keyboardup", 97)]),
        ("Return", [("keyboard", 13), ("keyboardup", 13)]),
        ("Tab", [("keyboard", 9), ("keyboardup", 9)]),
        ("BackSpace", [("keyboard", 8), ("keyboardup", 8)]),
        ("space", [("keyboard", 32), ("keyboardup", 32)]),
        ("Delete", [("keyboard", 127), ("keyboardup", 127)]),
        ("F1", [("special", 1), ("specialup", 1)]),
        ("F12", [("special", 12), ("specialup", 12)]),
        ("Left", [("special", 100), ("specialup", 100)]),
        ("Up", [("special", 101), ("specialup", 101)]),
        ("Right", [("special", 102), ("specialup", 102)]),
        ("Down", [("special", 103), ("specialup", 103)]),
        ("Prior", [("special", 104), ("specialup", 104)]),
        ("Next", [("special", 105), ("specialup", 105)]),
        ("Home", [("special", 106), ("specialup", 106)]),
        ("End", [("special", 107), ("specialup", 107)]),
        ("Insert", [("special", 108), ("specialup", 108)]),
        ("KP_Left", [("special", 100), ("specialup", 100)]),
        ("Shift_L", [("special", 112), ("specialup", 112)]),
        ("Num_Lock", [("special", 109), ("specialup", 109)]),
        ("Menu", []),
    ]
    KEY_KINDS = ("keyboard", "keyboardup", "special", "specialup")

    def test_each_key_arrives_with_the_toolkits_code(self):
        program = self.start(self.recording)
        # Each key between two presses of 'm' (bound to nothing), which mark
        # where its events begin and end.
        for name, _ in self.CASES:
            program.key("m", name)
        program.key("m", "Escape")
        self.assert_exits_zero(program)
        keyed = [(n, a[0]) for _, n, a in events(lines_of(self.recording)) if n in self.KEY_KINDS]
        marks = [i for i, e in enumerate(keyed) if e == ("keyboard", 109)]
        self.assertEqual(len(marks), len(self.CASES) + 1, keyed)
        for number, (name, want) in enumerate(self.CASES):
            with self.subTest(key=name):
                between = keyed[marks[number] + 2:marks[number + 1]]  # after m's release
                self.assertEqual(between, want)
        self.assertEqual(keyed[-1], ("keyboard", 27))
        self.assertEqual(verify(self.recording)[0], 0)


class PointerCodes(RecordingTest):
    """Buttons as the recording holds them: numbered from 0 (left 0, right
    2, the wheel's steps 3 and 4, each pressed and released) with the
    pointer's place in the window; motion only while a button is held."""

    AT = (50, 60)
    CASES = [(1, 0), (3, 2), (4, 3), (5, 4)]  # xdotool's button, the program's

    def test_buttons_and_motion_arrive_with_the_toolkits_numbers(self):
        program = self.start(self.recording)
        x, y = self.AT
        for button, _ in self.CASES:
            program.point_at(x, y)
            program.click(button)
        # Free motion, then a drag with the left button.
        for step in range(5):
            program.point_at(x + 10 * step, y)
        program.drag(1, (200, 100), (240, 120), steps=4)
        program.key("Escape")
        self.assert_exits_zero(program)
        recorded = [(n, a) for _, n, a in events(lines_of(self.recording))
                    if n in ("mouse", "motion")]
        want = []
        for _, number in self.CASES:
            want += [("mouse", [number, 0, x, y]), ("mouse", [number, 1, x, y])]
        self.assertEqual(recorded[:len(want)], want, recorded)
        rest = recorded[len(want):]
        self.assertEqual(rest[0], ("mouse", [0, 0, 200, 100]), "the drag's press, no free motion")
        self.assertEqual(rest[-1], ("mouse", [0, 1, 240, 120]), "the drag's release")
        self.assertEqual(rest[1:-1], [("motion", [200 + 10 * i, 100 + 5 * i]) for i in range(1, 5)],
                         "motion while the button is held")
        self.assertEqual(verify(self.recording)[0], 0)


class QuitPaths(RecordingTest):
    """Each way out writes the closing line and leaves a recording that
    verifies."""

    def test_each_way_out_closes_the_recording(self):
        def close_window(program):
            subprocess.run([os.environ["THALASSOR_CLOSE_WINDOW"], program.window],
                           env=self.server.env(), check=True, timeout=30)

        ways = [
            ("Esc", lambda p: p.key("Escape"), ("keyboard", [27])),
            ("'0'", lambda p: p.key("0"), ("keyboard", [48])),
            ("menu Exit", lambda p: p.choose_from_menu(0), ("menu", [0])),
            ("window closed", close_window, None),
        ]
        for number, (name, leave, last_event) in enumerate(ways):
            with self.subTest(way=name):
                path = os.path.join(self.dir, "quit-%d.txt" % number)  # a new file each
                program = self.start(path)
                program.key("Tab")
                program.after_frames(60)  # past the first checkpoint
                leave(program)
                self.assert_exits_zero(program)
                lines = lines_of(path)
                self.assertRegex(lines[-1], r"^# ticks \d+$", name)
                if last_event:
                    self.assertEqual(events(lines)[-1][1:], last_event, name)
                count, ticks = self.assert_verifies(path)
                self.assertEqual(ticks, int(lines[-1].split()[2]))
                self.assertGreaterEqual(count, 1, name)


class RecordingFaults(RecordingTest):
    def test_a_file_that_cannot_be_opened_costs_one_line_and_the_program_runs_on(self):
        path = os.path.join(self.dir, "no", "such", "dir", "session.txt")
        program = self.run_on_and_quit(path)
        self.assertEqual(self.recorder_lines(program),
                         ["Cannot record to %s: No such file or directory; running without a "
                          "recording" % path])
        self.assertEqual(program.stdout(), harness.CONSOLE_OK, "the warning is on standard error")
        self.assertFalse(os.path.exists(os.path.dirname(path)))

    def run_on_and_quit(self, path):
        """The program asked to record to `path`: it takes input, runs on
        and quits with Esc and status 0."""
        program = self.start(path)
        program.key("Tab")
        program.after_frames(5)
        self.assertTrue(program.alive())
        program.key("Escape")
        self.assert_exits_zero(program)
        return program

    def recorder_lines(self, program):
        return [line for line in program.stderr().splitlines()
                if line.startswith(("Cannot record", "Recording stopped"))]

    def test_a_fifo_is_refused_at_once_and_the_program_runs_on(self):
        # Opening a FIFO for writing waits for a reader: the program would
        # freeze with its window open.
        path = os.path.join(self.dir, "fifo")
        os.mkfifo(path)
        program = self.run_on_and_quit(path)
        self.assertEqual(self.recorder_lines(program),
                         ["Cannot record to %s: not a regular file; running without a recording"
                          % path])
        self.assertEqual(program.stdout(), harness.CONSOLE_OK)

    def test_an_existing_file_or_link_is_kept_and_the_program_runs_on(self):
        # An earlier recording named again by mistake is not lost.
        earlier = os.path.join(self.dir, "earlier.txt")
        with open(earlier, "wb") as f:
            f.write(b"# thalassor recording 1\n# size 640 480\n17 keyboard 119\n\xff no text\n")
        with open(earlier, "rb") as f:
            old = f.read()
        link = os.path.join(self.dir, "link.txt")
        os.symlink(earlier, link)
        cases = [(earlier, "the file exists, and a recording never replaces one"),
                 (link, "a symbolic link, and a recording is never written through one")]
        for path, reason in cases:
            with self.subTest(reason):
                program = self.run_on_and_quit(path)
                self.assertEqual(self.recorder_lines(program),
                                 ["Cannot record to %s: %s; running without a recording"
                                  % (path, reason)])
                self.assertEqual(program.stdout(), harness.CONSOLE_OK)
                with open(earlier, "rb") as f:
                    self.assertEqual(f.read(), old, "the earlier file, byte for byte")

    def test_without_the_variable_or_with_it_empty_nothing_is_written(self):
        for env in (None, ""):
            with self.subTest(THALASSOR_RECORD=env):
                workdir = tempfile.mkdtemp(prefix="thalassor-rec-", dir=self.dir)
                program = harness.Program(self.server, workdir=workdir,
                                          env={} if env is None else {"THALASSOR_RECORD": env})
                self.addCleanup(program.stop)
                before = set(os.listdir(workdir))
                program.find_window()
                program.drawn_screenshot()
                program.key("Tab", "Return", "BackSpace")
                program.after_frames(60)
                program.key("Escape")
                self.assert_exits_zero(program)
                self.assertEqual(program.stdout(), harness.CONSOLE_OK)
                self.assertEqual(set(os.listdir(workdir)) - before, set(), "files the program made")


if __name__ == "__main__":
    os.environ.pop("THALASSOR_RECORD", None)
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

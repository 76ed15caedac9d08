"""The Windows build against the Linux build, byte for byte: the texture
files, the sine and cosine bits, and long simulation runs with the bubbles
and the sea floor, from no input and from a long random input.

Run one group:  python3 test_cross_platform.py GROUP
THALASSOR_NATIVE_BUILD_DIR and THALASSOR_WINDOWS_BUILD_DIR name the two
builds, THALASSOR_LAUNCHER the command the Windows programs run through."""

import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

NATIVE = os.environ.get("THALASSOR_NATIVE_BUILD_DIR", "")
WINDOWS = os.environ.get("THALASSOR_WINDOWS_BUILD_DIR", "")


def native(*parts):
    path = os.path.join(NATIVE, *parts)
    if not os.path.exists(path):
        raise AssertionError(
            "%s is missing: build the Linux build's targets thalassor-trace, thalassor-textures "
            "and trig_table first (scripts/test-windows.sh does)" % path)
    return [path]


def windows(*parts):
    return harness.launcher() + [os.path.join(WINDOWS, *parts)]


def run_to_file(command, path, stdin=None):
    with open(path, "wb") as out:
        done = subprocess.run(command, stdin=stdin, stdout=out, stderr=subprocess.PIPE,
                              timeout=1800)
    if done.returncode != 0:
        raise AssertionError("%s exited %d: %s" % (" ".join(command), done.returncode,
                                                   done.stderr.decode(errors="replace")))


def first_difference(path_a, path_b):
    """None if the files are equal, else (line number, line of a, line of b)."""
    with open(path_a, "rb") as a, open(path_b, "rb") as b:
        number = 0
        while True:
            line_a, line_b = a.readline(), b.readline()
            number += 1
            if line_a != line_b:
                return number, line_a[:300], line_b[:300]
            if not line_a:
                return None


class Workdir(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="thalassor-cross-")

    def tearDown(self):
        for name in os.listdir(self.dir):
            os.remove(os.path.join(self.dir, name))
        os.rmdir(self.dir)

    def same_output(self, what, linux_command, windows_command, stdin_path=None):
        linux_out = os.path.join(self.dir, "linux.out")
        windows_out = os.path.join(self.dir, "windows.out")
        for command, out in ((linux_command, linux_out), (windows_command, windows_out)):
            if stdin_path:
                with open(stdin_path, "rb") as stdin:
                    run_to_file(command, out, stdin)
            else:
                run_to_file(command, out)
        difference = first_difference(linux_out, windows_out)
        self.assertIsNone(difference, "%s: line %s differs:\n Linux   %r\n Windows %r"
                          % ((what,) + (difference or (0, b"", b""))))
        return os.path.getsize(linux_out)


class Textures(Workdir):
    def test_the_windows_tool_paints_the_same_files(self):
        linux_dir = os.path.join(self.dir, "linux")
        windows_dir = os.path.join(self.dir, "windows")
        os.mkdir(linux_dir)
        os.mkdir(windows_dir)
        try:
            subprocess.run(native("tools", "thalassor-textures") + [linux_dir], check=True, timeout=120)
            subprocess.run(windows("tools", "thalassor-textures.exe") + [windows_dir], check=True,
                           timeout=120)
            for name in ("sand.raw", "surface.raw"):
                with open(os.path.join(linux_dir, name), "rb") as a, \
                        open(os.path.join(windows_dir, name), "rb") as b:
                    linux_bytes, windows_bytes = a.read(), b.read()
                self.assertEqual(len(windows_bytes), 262144, name)
                self.assertTrue(linux_bytes == windows_bytes, "%s differs between the builds" % name)
        finally:
            for d in (linux_dir, windows_dir):
                for name in os.listdir(d):
                    os.remove(os.path.join(d, name))
                os.rmdir(d)


class TrigTable(Workdir):
    def test_the_simulations_sine_and_cosine_give_the_same_bits(self):
        count = "400000"
        linux_out = os.path.join(self.dir, "linux.txt")
        windows_out = os.path.join(self.dir, "windows.txt")
        run_to_file(native("tests", "sim", "trig_table") + [count], linux_out)
        run_to_file(windows("tests", "windows", "trig_table.exe") + [count], windows_out)
        with open(linux_out) as a, open(windows_out) as b:
            rows = list(zip(a.read().splitlines(), b.read().splitlines()))
        self.assertEqual(len(rows), int(count))
        ours = [(l, w) for l, w in rows if l.split()[:3] != w.split()[:3]]
        self.assertEqual(ours[:5], [], "crmath::sin and cos differ between the builds (x, sin, "
                         "cos as bits)")
        # trig_table cycles through four kinds of argument.
        for kind, name in enumerate(("in [-7, 7]", "in [0, 720]", "in [-1e6, 1e6]",
                                     "of any bit pattern")):
            picked = rows[kind::4]
            library = sum(1 for l, w in picked if l.split()[3:] != w.split()[3:])
            print("arguments %s: the C libraries' sin or cos differ between the builds for %d of %d"
                  % (name, library, len(picked)))


# The keys a person drives with (no quitting keys), as script events.
DRIVING_KEYS = [ord(c) for c in "wfsjadrzcxqetgyu"]
ONE_SHOT_KEYS = [9, 13, 8, ord("1"), ord("2"), ord(" ")]  # burst, step, resume/demo, views
SPECIAL_KEYS = [100, 101, 102, 103]  # the arrows


def random_script(seed, ticks):
    """A long script of held keys, one-shot keys, drags and view menu choices,
    every event on a tick of its own order; never a quit."""
    rng = random.Random(seed)
    lines, held, held_special = [], set(), set()
    tick = 0
    while True:
        tick += rng.randint(1, 12)
        if tick >= ticks:
            break
        kind = rng.random()
        if kind < 0.65:
            # A key held is released, one not held is pressed.
            event, keys, down = (("keyboard", DRIVING_KEYS, held) if kind < 0.45 else
                                 ("special", SPECIAL_KEYS, held_special))
            key = rng.choice(keys)
            if key in down:
                lines.append("%d %sup %d" % (tick, event, key))
                down.discard(key)
            else:
                lines.append("%d %s %d" % (tick, event, key))
                down.add(key)
        elif kind < 0.80:
            key = rng.choice(ONE_SHOT_KEYS)
            lines.append("%d keyboard %d" % (tick, key))
            lines.append("%d keyboardup %d" % (tick, key))
        elif kind < 0.95:
            button = rng.choice([0, 2, 0])
            x, y = rng.randint(0, 639), rng.randint(0, 479)
            lines.append("%d mouse %d 0 %d %d" % (tick, button, x, y))
            for _ in range(rng.randint(1, 8)):
                x, y = x + rng.randint(-40, 40), y + rng.randint(-40, 40)
                lines.append("%d motion %d %d" % (tick, x, y))
            lines.append("%d mouse %d 1 %d %d" % (tick, button, x, y))
        else:
            lines.append("%d menu %d" % (tick, rng.choice([1, 2])))
    return "\n".join(lines) + "\n"


class LongRuns(Workdir):
    TICKS = "30000"

    def test_the_idle_demo_with_bubbles_and_sea_floor(self):
        empty = os.path.join(self.dir, "empty.txt")
        open(empty, "w").close()
        args = ["--bubbles", "--terrain", "--ticks", self.TICKS, "--every", "5", empty]
        size = self.same_output("the idle demo", native("tools", "thalassor-trace") + args,
                                windows("tools", "thalassor-trace.exe") + args)
        print("idle demo: %s ticks, %d bytes of trace the same" % (self.TICKS, size))

    def test_a_long_random_input(self):
        script = os.path.join(self.dir, "random.txt")
        with open(script, "w") as f:
            f.write(random_script(9, int(self.TICKS)))
        args = ["--bubbles", "--terrain", "--ticks", self.TICKS, "--every", "5", script]
        size = self.same_output("the random input", native("tools", "thalassor-trace") + args,
                                windows("tools", "thalassor-trace.exe") + args)
        with open(script) as f:
            events = sum(1 for _ in f)
        print("random input: %s ticks, %d events, %d bytes of trace the same"
              % (self.TICKS, events, size))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

"""The desktop program of an ES2 build, drawing through the OpenGL 1.1 layer
in an X window of its own: its frames in that window match, within the
golden tolerance, what the headless renderer draws for its recording.

Run one group:  python3 test_program_es2.py GROUP   (THALASSOR_PROGRAM names
the program, THALASSOR_TEXTURE_DIR the folder of sand.raw and surface.raw,
THALASSOR_TRACE, THALASSOR_RENDER and THALASSOR_COMPARE the tools)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
import picture  # noqa: E402


def tool(name):
    return os.environ[name]


class LayerFrames(unittest.TestCase):
    """A session held still (paused), its frame taken from the window, then
    ended with Esc: the recording verifies, and the headless renderer's
    frame at its last tick is the window's."""

    # The keys before the pause, and the view they leave.
    CASES = [
        ("the start frame's view (orbit)", ()),
        ("the bow view", ("2",)),
        ("driven forward and turned", ("w", "w", "w", "Left", "Left")),
    ]

    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)
        self.dir = tempfile.mkdtemp(prefix="thalassor-es2-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_a_paused_frame_is_the_headless_renderers(self):
        for number, (name, keys) in enumerate(self.CASES):
            with self.subTest(case=name):
                recording = os.path.join(self.dir, "session-%d.txt" % number)
                program = harness.Program(self.server, env={"THALASSOR_RECORD": recording})
                self.addCleanup(program.stop)
                program.shown()
                if keys:
                    program.key(*keys)
                # Enter pauses after one more step; the picture then holds.
                program.key("Return")
                shot = program.settled_screenshot()
                shot_png = os.path.join(self.dir, "window-%d.png" % number)
                picture.write_png(shot, shot_png)
                program.key("Escape")
                self.assertEqual(program.wait_exit(), 0, program.stderr())
                self.assertEqual(program.stdout(), harness.CONSOLE_OK)

                done = subprocess.run([tool("THALASSOR_TRACE"), "--verify", recording],
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                self.assertEqual(done.returncode, 0, done.stdout)
                with open(recording) as f:
                    ticks = int(re.search(r"# ticks (\d+)\n$", f.read()).group(1))
                expected = os.path.join(self.dir, "rendered-%d.png" % number)
                subprocess.run([tool("THALASSOR_RENDER"), "--ticks", str(ticks), "--size", "640x480",
                                "--textures", harness.texture_dir(), "--out", expected, recording],
                               check=True, stdout=subprocess.DEVNULL)
                compared = subprocess.run([tool("THALASSOR_COMPARE"), expected, shot_png],
                                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                if compared.returncode != 0:
                    kept = os.path.join(os.environ.get("THALASSOR_E2E_PICTURES", self.dir),
                                        "es2-frame-%d.png" % number)
                    shutil.copyfile(shot_png, kept)
                    self.fail("%s: the window's frame against the renderer's: %s (kept as %s)"
                              % (name, compared.stdout.strip(), kept))


class Options(unittest.TestCase):
    """Of the desktop toolkit's options it takes -display NAME, the last one
    given, as the toolkit does."""

    def test_opens_on_the_display_that_minus_display_names(self):
        server = harness.XServer()
        self.addCleanup(server.stop)
        # DISPLAY names a display no server answers: only the option can work.
        for args in (["-display", server.display], ["-display", ":4242", "-display", server.display]):
            with self.subTest(args=args):
                program = harness.Program(server, args, env={"DISPLAY": ":4243"})
                self.addCleanup(program.stop)
                program.shown()
                program.key("Escape")
                self.assertEqual(program.wait_exit(), 0, program.stderr())
                self.assertEqual(program.stdout(), harness.CONSOLE_OK)

    def test_a_display_that_no_server_answers_ends_with_status_1(self):
        program = harness.Program(None, ["-display", ":4242"], textures=(), count_frames=False)
        self.addCleanup(program.stop)
        self.assertEqual(program.wait_exit(), 1)
        self.assertEqual(program.stderr(), "thalassor: cannot open the display ':4242'\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

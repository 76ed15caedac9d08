"""The real program under valgrind's memcheck in a real X window on Xvfb,
driven with keys and drags for about two hundred frames (seven minutes),
then quit with Esc.

Fails on any invalid read or write, any use of uninitialised values, and on
definite leaks whose allocation our own code made. Leaks inside Mesa, X and
freeglut are suppressed by valgrind.supp; whatever else the libraries leak is
listed, not failed, once the allocating frame is shown to be theirs.

Run:  python3 valgrind_run.py   (THALASSOR_PROGRAM, THALASSOR_TEXTURE_DIR,
THALASSOR_SWAP_COUNTER as for the end-to-end tests)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import harness  # noqa: E402

SUPPRESSIONS = os.path.join(HERE, "valgrind.supp")
# Memcheck runs the software renderer too, at about half a frame a second
# once the bubble pool has filled: seven minutes give about two hundred.
RUN_SECONDS = float(os.environ.get("THALASSOR_VALGRIND_SECONDS", "420"))
FEWEST_FRAMES = 100
# Frames that are the allocator or libc helpers around it, not the caller.
ALLOCATOR_FUNCTIONS = ("malloc", "calloc", "realloc", "free", "memalign", "posix_memalign",
                       "operator new", "operator new[]", "strdup", "strndup", "aligned_alloc")


def frames_of(error):
    out = []
    stack = error.find("stack")
    if stack is None:
        return out
    for frame in stack.findall("frame"):
        out.append({"fn": frame.findtext("fn", "???"), "obj": frame.findtext("obj", ""),
                    "file": frame.findtext("file", ""), "line": frame.findtext("line", "")})
    return out


def first_caller(frames):
    """The first frame above valgrind's replacement allocators."""
    for frame in frames:
        if "vgpreload" in frame["obj"]:
            continue
        if any(frame["fn"].startswith(name) for name in ALLOCATOR_FUNCTIONS):
            continue
        return frame
    return frames[0] if frames else {"fn": "???", "obj": "", "file": "", "line": ""}


def describe(error):
    frames = frames_of(error)
    what = error.findtext("xwhat/text") or error.findtext("what") or error.findtext("kind")
    lines = [what]
    for frame in frames[:12]:
        where = "%s:%s" % (frame["file"], frame["line"]) if frame["file"] else frame["obj"]
        lines.append("    %s (%s)" % (frame["fn"], where))
    return "\n".join(lines)


def classify(xml_path, program):
    """(errors that fail the run, foreign leaks that are only listed)."""
    root = ET.parse(xml_path).getroot()
    failing, foreign = [], []
    for error in root.findall("error"):
        kind = error.findtext("kind")
        if kind.startswith("Leak_"):
            if kind != "Leak_DefinitelyLost":
                continue
            caller = first_caller(frames_of(error))
            (failing if caller["obj"] == program else foreign).append(describe(error))
        else:
            failing.append(describe(error))
    return failing, foreign


class ValgrindRun(unittest.TestCase):
    def test_keys_and_a_drag_for_hundreds_of_frames_leave_no_memory_errors(self):
        if shutil.which("valgrind") is None:
            self.skipTest("valgrind is not installed (scripts/debian-packages.txt lists it)")
        program = harness.program_path()
        server = harness.XServer()
        self.addCleanup(server.stop)
        workdir = tempfile.mkdtemp(prefix="thalassor-valgrind-")
        self.addCleanup(shutil.rmtree, workdir, True)
        for name in ("sand.raw", "surface.raw"):
            shutil.copyfile(os.path.join(harness.texture_dir(), name), os.path.join(workdir, name))
        xml_path = os.path.join(workdir, "memcheck.xml")
        swap_log = os.path.join(workdir, "swaps.txt")
        env = server.env()
        env.update(harness.swap_counter_env(swap_log))
        # One rendering thread: llvmpipe's workers only slow valgrind down.
        env["LP_NUM_THREADS"] = "0"
        command = ["valgrind", "--tool=memcheck", "--leak-check=full",
                   "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
                   "--keep-debuginfo=yes", "--num-callers=40",
                   "--suppressions=" + SUPPRESSIONS, "--xml=yes", "--xml-file=" + xml_path,
                   program]
        with open(os.path.join(workdir, "stdout.txt"), "wb") as out, \
                open(os.path.join(workdir, "stderr.txt"), "wb") as err:
            process = subprocess.Popen(command, cwd=workdir, env=env, stdout=out, stderr=err)

        def stop():
            if process.poll() is None:
                process.kill()
                process.wait()
        self.addCleanup(stop)

        # A stand-in for harness.Program, whose window search this reuses.
        runner = harness.Program.__new__(harness.Program)
        runner.server, runner.process, runner.window = server, process, None
        runner.stderr_path = os.path.join(workdir, "stderr.txt")
        runner.find_window(timeout=240)
        started = time.monotonic()
        # A small window keeps the renderer's per-pixel work under memcheck down.
        runner.resize(96, 72)
        runner.point_at(48, 36)
        runner.key("w", "a", "Tab", "space")
        runner.drag(1, (30, 20), (70, 60))
        runner.key("2")
        runner.drag(1, (48, 36), (20, 15))
        runner.key("Return", "Return", "BackSpace", "BackSpace", "1", "q", "e", "t", "y")
        runner.drag(3, (48, 36), (48, 70))
        runner.point_at(48, 36)
        time.sleep(max(0.0, RUN_SECONDS - (time.monotonic() - started)))
        runner.key("Escape")
        status = process.wait(timeout=600)
        with open(os.path.join(workdir, "stdout.txt")) as f:
            console = f.read()
        swaps = harness.read_swap_log(swap_log).get("swaps", 0)
        self.assertEqual(status, 0, "exit status under valgrind; stderr: " + runner.stderr())
        self.assertIn("Loading texture sand.raw...OK", console)

        failing, foreign = classify(xml_path, os.path.realpath(program))
        print("valgrind: %d frames, %d failing errors, %d library leaks outside the "
              "suppressions" % (swaps, len(failing), len(foreign)))
        for text in foreign:
            print("library leak (not ours):\n" + text)
        self.assertEqual(failing, [], "memcheck errors:\n" + "\n\n".join(failing))
        self.assertGreaterEqual(swaps, FEWEST_FRAMES,
                                "too few frames drawn under valgrind to count as a soak")


if __name__ == "__main__":
    unittest.main()

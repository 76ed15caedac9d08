"""The real program under valgrind's memcheck in a real X window on Xvfb,
driven with keys and drags for 200 frames (about seven minutes), then quit
with Esc.

Fails on any invalid read or write, any use of uninitialised values, and on
definite leaks whose allocation our own code made. Leaks inside Mesa, X and
freeglut are suppressed by valgrind.supp; whatever else the libraries leak is
listed, not failed, once the allocating frame is shown to be theirs.

Run:  python3 valgrind_run.py   (THALASSOR_PROGRAM, THALASSOR_TEXTURE_DIR,
THALASSOR_SWAP_COUNTER as for the end-to-end tests)."""

import os
import shutil
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

import harness  # noqa: E402

SUPPRESSIONS = os.path.join(HERE, "valgrind.supp")
WANTED_FRAMES = int(os.environ.get("THALASSOR_VALGRIND_FRAMES", "200"))
# Memcheck runs the software renderer too, at about half a frame a second
# once the bubble pool has filled.
MOST_SECONDS = 720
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
    def test_keys_and_drags_for_hundreds_of_frames_leave_no_memory_errors(self):
        if shutil.which("valgrind") is None:
            self.skipTest("valgrind is not installed (scripts/test-packages.txt lists it)")
        program_path = os.path.realpath(harness.program_path())
        server = harness.XServer()
        self.addCleanup(server.stop)
        workdir = tempfile.mkdtemp(prefix="thalassor-valgrind-")
        self.addCleanup(shutil.rmtree, workdir, True)
        xml_path = os.path.join(workdir, "memcheck.xml")
        options = ["--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                   "--errors-for-leak-kinds=definite", "--keep-debuginfo=yes", "--num-callers=40",
                   "--suppressions=" + SUPPRESSIONS, "--xml=yes", "--xml-file=" + xml_path]
        # One rendering thread: llvmpipe's workers only slow valgrind down.
        program = harness.Program(server, args=options + [program_path], workdir=workdir,
                                  program="valgrind", env={"LP_NUM_THREADS": "0"})
        self.addCleanup(program.stop)
        program.find_window(timeout=240)
        # A small window keeps the renderer's per-pixel work under memcheck down.
        program.resize(96, 72)
        program.point_at(48, 36)
        program.key("w", "a", "Tab", "space")
        program.drag(1, (30, 20), (70, 60))
        program.after_frames(10, timeout=180)
        program.key("2")
        program.drag(1, (48, 36), (20, 15))
        program.after_frames(10, timeout=180)
        program.key("Return", "Return", "BackSpace", "BackSpace", "1", "q", "e", "t", "y")
        program.drag(3, (48, 36), (48, 70))
        program.point_at(48, 36)
        harness.wait_until("%d frames under valgrind" % WANTED_FRAMES,
                           lambda: program.frames() >= WANTED_FRAMES, timeout=MOST_SECONDS,
                           every=1.0)
        program.key("Escape")
        status = program.wait_exit(timeout=600)
        frames = program.frames()
        self.assertEqual(status, 0, "exit status under valgrind; stderr: " + program.stderr())
        self.assertIn("Loading texture sand.raw...OK", program.stdout())

        failing, foreign = classify(xml_path, program_path)
        print("valgrind: %d frames, %d failing errors, %d library leaks outside the "
              "suppressions" % (frames, len(failing), len(foreign)))
        for text in foreign:
            print("library leak (not ours):\n" + text)
        self.assertEqual(failing, [], "memcheck errors:\n" + "\n\n".join(failing))


if __name__ == "__main__":
    unittest.main()

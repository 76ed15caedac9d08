"""What is Windows' own about the Windows program, run under Wine on a
private Xvfb: its console lines in the console of the prompt that started
it, a start with no console at all (as from the desktop), the recording's
file, and the timer resolution it asks for at start and gives back at exit.

Run one group:  python3 test_windows_program.py GROUP
With the variables of tests/app/test_program.py (THALASSOR_LAUNCHER set),
and THALASSOR_CONSOLE_PROBE naming console_probe.exe."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

import harness  # noqa: E402



def probe(server, args, **options):
    """The program started by console_probe.exe as a command prompt starts a
    windowed program: in the prompt's console, with no standard handles."""
    command = harness.launcher() + [os.environ["THALASSOR_CONSOLE_PROBE"]]
    return harness.Program(server, program=command[0],
                           args=command[1:] + options.pop("probe_args", []) +
                           [harness.program_path()] + list(args), **options)


class Console(unittest.TestCase):
    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)

    def test_help_switches_answer_in_the_console_they_were_typed_in(self):
        for args in (["/?"], ["-h"], ["--help"], ["/H"], ["one", "-?"]):
            with self.subTest(args=args):
                run = probe(self.server, args, textures=(), count_frames=False)
                self.addCleanup(run.stop)
                self.assertEqual(run.wait_exit(60), 0, run.stderr())
                self.assertEqual(run.stdout(), harness.USAGE + "exit status 0\n")
        windows = self.server.run("xdotool", "search", "--name", "Thalassor", check=False).split()
        self.assertEqual(windows, [], "a help switch opened a window")

    def test_texture_lines_appear_in_the_console_and_esc_ends_with_0(self):
        cases = [(("sand.raw", "surface.raw"), harness.CONSOLE_OK),
                 ((), "Loading texture sand.raw...FAILURE!\nLoading texture surface.raw...FAILURE!\n")]
        for textures, lines in cases:
            with self.subTest(present=textures):
                run = probe(self.server, [], textures=textures, count_frames=False)
                self.addCleanup(run.stop)
                run.find_window()
                run.point_at(320, 240)
                run.key("Escape")
                self.assertEqual(run.wait_exit(60), 0, run.stderr())
                self.assertEqual(run.stdout(), lines + "exit status 0\n")


class NoConsole(unittest.TestCase):
    def test_a_start_without_any_console_runs_and_quits_with_0(self):
        # As a double-click starts it: no console and no handles; the
        # console lines have nowhere to go and are dropped.
        server = harness.XServer()
        self.addCleanup(server.stop)
        run = probe(server, [], probe_args=["--detached"])
        self.addCleanup(run.stop)
        run.shown()
        run.key("0")
        self.assertEqual(run.wait_exit(60), 0, run.stderr())
        self.assertEqual(run.stdout(), "exit status 0\n")


class Recording(unittest.TestCase):
    """The recording's file through Windows' own file calls: made new, and an
    existing file left as it was."""

    def test_a_new_file_is_recorded_and_an_existing_one_is_kept(self):
        server = harness.XServer()
        self.addCleanup(server.stop)
        workdir = tempfile.mkdtemp(prefix="thalassor-win-rec-")
        self.addCleanup(shutil.rmtree, workdir, True)
        earlier = b"# thalassor recording 1\r\n17 keyboard 119\r\n"
        with open(os.path.join(workdir, "earlier.txt"), "wb") as f:
            f.write(earlier)
        cases = [("new.txt", None),
                 ("earlier.txt", "the file exists, and a recording never replaces one")]
        for name, refusal in cases:
            with self.subTest(name):
                program = harness.Program(server, workdir=workdir, env={"THALASSOR_RECORD": name},
                                          count_frames=False)
                self.addCleanup(program.stop)
                program.shown()
                program.key("Escape")
                self.assertEqual(program.wait_exit(60), 0, program.stderr())
                lines = [l for l in program.stderr().splitlines() if l.startswith("Cannot record")]
                with open(os.path.join(workdir, name), "rb") as f:
                    written = f.read()
                if refusal:
                    self.assertEqual(lines, ["Cannot record to %s: %s; running without a recording"
                                             % (name, refusal)])
                    self.assertEqual(written, earlier, "the earlier file, byte for byte")
                else:
                    self.assertEqual(lines, [])
                    self.assertTrue(written.startswith(b"# thalassor recording 1\n# size "), written)


class TimerResolution(unittest.TestCase):
    """Wine's relay trace shows the calls into winmm.dll."""

    def calls(self, key):
        server = harness.XServer()
        self.addCleanup(server.stop)
        # Relay only these two functions (a setting of the test prefix).
        done = subprocess.run(
            harness.launcher() + ["reg", "add", "HKCU\\Software\\Wine\\Debug", "/v", "RelayInclude",
                                  "/d", "winmm.timeBeginPeriod;winmm.timeEndPeriod", "/f"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        program = harness.Program(server, env={"WINEDEBUG": harness.WINE_SWAP_TRACE + ",+relay"})
        self.addCleanup(program.stop)
        program.shown()
        program.key(key)
        self.assertEqual(program.wait_exit(), 0)
        with open(program.stderr_path, errors="replace") as f:
            return re.findall(r"Call winmm\.(time(?:Begin|End)Period)\((\w+)\)", f.read())

    def test_one_millisecond_asked_for_at_start_and_given_back_at_exit(self):
        for key in ("Escape", "0"):
            with self.subTest(key=key):
                calls = self.calls(key)
                self.assertIn(("timeBeginPeriod", "00000001"), calls)
                self.assertEqual(calls[-1], ("timeEndPeriod", "00000001"),
                                 "the last call after %s: %r" % (key, calls))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

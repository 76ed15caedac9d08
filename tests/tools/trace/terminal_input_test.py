#!/usr/bin/env python3
"""The replay tools, started without a script, read events from standard
input. On a terminal they say so on standard error (and how to end the
input); from a pipe or a file they stay quiet."""
import os
import pty
import subprocess
import sys
import tempfile
import unittest

TRACE, RENDER = sys.argv.pop(1), sys.argv.pop(1)
NOTICE = b"reading events from standard input"


def run_on_terminal(args, typed):
    """Runs a tool with a terminal as standard input, types the lines and
    ends the input as a user would (Ctrl-D at the start of a line)."""
    master, slave = pty.openpty()
    try:
        process = subprocess.Popen(args, stdin=slave, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        os.close(slave)
        slave = None
        os.write(master, typed + b"\x04")
        out, err = process.communicate(timeout=60)
        return process.returncode, out, err
    finally:
        if slave is not None:
            os.close(slave)
        os.close(master)


class TerminalInput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.tools = {
            "trace": [TRACE, "--ticks", "2"],
            "render": [RENDER, "--ticks", "2", "--size", "16x12",
                       "--out", os.path.join(self.dir.name, "frame.png")],
        }

    def test_a_terminal_gets_the_notice_and_the_typed_events_run(self):
        for name, args in self.tools.items():
            with self.subTest(tool=name):
                status, out, err = run_on_terminal(args, b"0 keyboard 119\n")
                self.assertEqual(status, 0, err)
                self.assertIn(b"thalassor-%s: " % name.encode() + NOTICE, err)
                self.assertIn(b"Ctrl-D", err)
                if name == "trace":
                    self.assertIn(b'"moveForward": 1', out.splitlines()[-1])

    def test_the_notice_also_for_a_lone_dash(self):
        status, _, err = run_on_terminal(self.tools["trace"] + ["-"], b"")
        self.assertEqual(status, 0, err)
        self.assertIn(NOTICE, err)

    def test_a_pipe_or_a_script_file_gets_no_notice(self):
        script = os.path.join(self.dir.name, "script.txt")
        with open(script, "wb") as f:
            f.write(b"0 keyboard 119\n")
        for name, args in self.tools.items():
            for how, command, stdin in (("pipe", args, b"0 keyboard 119\n"),
                                        ("file", args + [script], b"")):
                with self.subTest(tool=name, input=how):
                    r = subprocess.run(command, input=stdin, capture_output=True, timeout=60)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertNotIn(NOTICE, r.stderr)


if __name__ == "__main__":
    unittest.main()

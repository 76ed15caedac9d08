#!/usr/bin/env python3
"""Command-line behaviour of thalassor-trace: help, output layout and every
kind of bad input (message on standard error, exit status 2, no output)."""
import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

TOOL = sys.argv.pop(1)
# The command a tool of another platform's build runs through (Wine).
LAUNCHER = shlex.split(os.environ.get("THALASSOR_LAUNCHER", ""))


def run(args, stdin=b""):
    return subprocess.run([*LAUNCHER, TOOL, *args], input=stdin, capture_output=True)


class Help(unittest.TestCase):
    def test_help_prints_usage_and_exits_zero(self):
        r = run(["--help"])
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith(b"Usage: thalassor-trace"))
        self.assertIn(b"--terrain", r.stdout)


class Output(unittest.TestCase):
    def test_lines_for_tick_zero_every_kth_and_the_last(self):
        r = run(["--ticks", "25", "--every", "10"], b"")
        self.assertEqual(r.returncode, 0, r.stderr)
        ticks = [json.loads(line)["tick"] for line in r.stdout.splitlines()]
        self.assertEqual(ticks, [0, 10, 20, 25])

    def test_zero_ticks_prints_only_the_start(self):
        r = run(["--ticks", "0", "-"], b"")
        self.assertEqual([json.loads(l)["tick"] for l in r.stdout.splitlines()], [0])

    def test_events_after_the_last_tick_are_not_delivered(self):
        r = run(["--ticks", "5"], b"6 keyboard 27\n")
        self.assertEqual(r.returncode, 0)
        self.assertNotIn(b"quit", r.stdout)

    def test_terrain_only_on_the_first_line_and_shadow_on_every_line(self):
        r = run(["--ticks", "2", "--terrain"], b"")
        lines = [json.loads(l) for l in r.stdout.splitlines()]
        self.assertIn("seaFloor", lines[0])
        self.assertNotIn("seaFloor", lines[1])
        self.assertTrue(all("shadow" in l for l in lines))

    def test_blank_lines_comments_and_tabs_are_accepted(self):
        r = run(["--ticks", "1"], b"\n# a comment\n   \n0\tkeyboard\t119\r\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json.loads(r.stdout.splitlines()[-1])["controls"]["moveForward"], 1)


class BadInput(unittest.TestCase):
    CASES = [
        # (arguments, script, words the message must contain)
        (["--bogus"], b"", [b"unknown option '--bogus'"]),
        (["--ticks"], b"", [b"--ticks needs a number"]),
        (["--ticks", "abc"], b"", [b"--ticks", b"'abc'"]),
        (["--ticks", "-1"], b"", [b"--ticks", b"'-1'"]),
        (["--ticks", "99999999999"], b"", [b"--ticks"]),
        (["--every", "0"], b"", [b"--every", b"'0'"]),
        (["a.txt", "b.txt"], b"", [b"more than one script"]),
        ([], b"0 keyboard 119\nx keyboard 1\n", [b"<stdin>:2:", b"tick number 'x'"]),
        ([], b"5 keyboard 1\n4 keyboard 1\n", [b"<stdin>:2:", b"goes backwards"]),
        ([], b"0 dance 1\n", [b"<stdin>:1:", b"unknown event 'dance'"]),
        ([], b"0 keyboard 256\n", [b"<stdin>:1:", b"'256'", b"0 to 255"]),
        ([], b"0 keyboard -1\n", [b"<stdin>:1:", b"'-1'"]),
        ([], b"0 keyboard 1 2\n", [b"<stdin>:1:", b"takes 1 argument, got 2"]),
        ([], b"0 mouse 0 0 10\n", [b"<stdin>:1:", b"takes 4 arguments, got 3"]),
        ([], b"0 motion 1 99999999999\n", [b"<stdin>:1:", b"'99999999999'"]),
        ([], b"0 menu 1.5\n", [b"<stdin>:1:", b"'1.5'"]),
        ([], b"0\n", [b"<stdin>:1:", b"expected 'TICK EVENT ARGS...'"]),
        ([], b"0 keyboard 1\x00\n", [b"<stdin>:1:", b"NUL"]),
        (["/nonexistent/script.txt"], b"", [b"/nonexistent/script.txt", b"cannot open"]),
    ]

    def test_each_bad_input_is_named_and_exits_two_before_any_tick(self):
        for args, script, words in self.CASES:
            with self.subTest(args=args, script=script):
                r = run(args, script)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, b"", "nothing may be printed before the error")
                for word in words:
                    self.assertIn(word, r.stderr)

    def test_directory_as_script_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            r = run([d])
            self.assertEqual(r.returncode, 2)
            self.assertIn(os.fsencode(d), r.stderr)


if __name__ == "__main__":
    unittest.main()

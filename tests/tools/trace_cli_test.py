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
# A session recorded from the real program under Xvfb (tests/e2e).
RECORDING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "recordings", "session.txt")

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

    def test_help_gives_the_values_each_event_takes(self):
        lines = run(["--help"]).stdout.decode().splitlines()
        out = "\n".join(lines)
        for event in ("keyboard CODE", "special K", "mouse BUTTON STATE X Y", "motion X Y",
                      "menu VALUE", "windowstatus STATE"):
            at = next((i for i, l in enumerate(lines) if l.lstrip().startswith(event)), None)
            self.assertIsNotNone(at, event)
            self.assertRegex(lines[at] + lines[at + 1], r"0 to 255|INT", event)
        self.assertIn("-2147483648 to 2147483647", out)
        self.assertIn("# ticks N", out)


class Output(unittest.TestCase):
    def test_lines_for_tick_zero_every_kth_and_the_last(self):
        r = run(["--ticks", "25", "--every", "10"], b"")
        self.assertEqual(r.returncode, 0, r.stderr)
        ticks = [json.loads(line)["tick"] for line in r.stdout.splitlines()]
        self.assertEqual(ticks, [0, 10, 20, 25])

    def test_zero_ticks_prints_only_the_start(self):
        r = run(["--ticks", "0", "-"], b"")
        self.assertEqual([json.loads(l)["tick"] for l in r.stdout.splitlines()], [0])

    def test_events_after_the_last_tick_are_not_delivered_and_counted(self):
        r = run(["--ticks", "5"], b"5 keyboard 119\n6 keyboard 27\n\n9 keyboard 9\n")
        self.assertEqual(r.returncode, 0)
        self.assertNotIn(b"quit", r.stdout)
        self.assertEqual(r.stderr, b"thalassor-trace: 2 events were not delivered: stamped after "
                         b"the last tick, 5 (from line 2 on); run more ticks with --ticks N or a "
                         b"'# ticks N' line\n")

    def test_events_after_a_quit_are_counted(self):
        r = run(["--ticks", "50"], b"3 keyboard 27\n3 keyboard 119\n")
        self.assertEqual(r.returncode, 0)
        self.assertIn(b"1 event was not delivered: the replay quit at tick 3 (line 2", r.stderr)

    def test_no_word_when_every_event_is_delivered(self):
        r = run(["--ticks", "5"], b"5 keyboard 119\n")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        r = run(["--ticks", "50"], b"3 keyboard 27\n")
        self.assertEqual((r.returncode, r.stderr), (0, b""), "the quit itself is delivered")

    def test_a_ticks_line_gives_the_default_and_the_option_wins(self):
        for args, script, want in (
                ([], b"# ticks 7\n", 7),
                ([], b"0 keyboard 119\n# ticks 0  # just the start\n", 0),
                (["--ticks", "3"], b"# ticks 7\n", 3),
                ([], b"#ticks 7\n# ticks are counted from 0\n# ticks\n", 100)):
            with self.subTest(script=script, args=args):
                r = run(args, script)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(json.loads(r.stdout.splitlines()[-1])["tick"], want)

    def test_a_comment_may_follow_the_arguments(self):
        r = run(["--ticks", "1"], b"0 keyboard 119 # hold w\n0 keyboard 9\t#fire\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        last = json.loads(r.stdout.splitlines()[-1])
        self.assertEqual(last["controls"]["moveForward"], 1)

    def test_releases_the_toolkit_reports_for_held_letters(self):
        # Hold a letter, then let go of it under Ctrl (control code), under
        # Shift (capital), or hide the window: each releases it. A covered
        # window keeps it held.
        for release, held in ((b"keyboardup 23", 0), (b"keyboardup 87", 0),
                              (b"windowstatus 0", 0), (b"windowstatus 3", 1),
                              (b"keyboardup 24", 1)):
            with self.subTest(release=release):
                r = run(["--ticks", "3"], b"0 keyboard 119\n1 " + release + b"\n")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(json.loads(r.stdout.splitlines()[-1])["controls"]["moveForward"],
                                 held)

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
        ([], b"0 keyboard 1 2\n", [b"<stdin>:1:", b"takes 1 argument, got 2", b"comment"]),
        ([], b"0 keyboard 119 note\n", [b"<stdin>:1:", b"takes 1 argument, got 2"]),
        ([], b"0 keyboard 119#note\n", [b"<stdin>:1:", b"'119#note'"]),
        ([], b"0 windowstatus\n", [b"<stdin>:1:", b"'windowstatus' takes 1 argument, got 0"]),
        ([], b"# ticks -1\n", [b"<stdin>:1:", b"'# ticks N'"]),
        ([], b"# ticks 2147483648\n", [b"<stdin>:1:", b"'# ticks N'"]),
        ([], b"# ticks 5 6\n", [b"<stdin>:1:", b"'# ticks N'"]),
        ([], b"# ticks 5\n\n# ticks 6\n", [b"<stdin>:3:", b"second '# ticks' line", b"line 1"]),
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


class Verify(unittest.TestCase):
    """--verify on a real recording and on copies of it with one fault each."""

    @classmethod
    def setUpClass(cls):
        with open(RECORDING, "rb") as f:
            cls.lines = f.read().decode().splitlines()

    def line_of(self, prefix):
        """Index of the first line that starts with prefix."""
        return next(i for i, l in enumerate(self.lines) if l.startswith(prefix))

    def verify(self, lines):
        return run(["--verify", "-"], ("\n".join(lines) + "\n").encode())

    def test_a_recorded_session_verifies(self):
        r = run(["--verify", RECORDING])
        self.assertEqual((r.returncode, r.stderr), (0, b""), r.stderr)
        self.assertEqual(r.stdout, b"verified 38 checkpoints over 1923 ticks\n")

    def test_a_recording_cut_short_verifies_up_to_its_last_line(self):
        # A killed program leaves no closing line.
        end = self.line_of("# state 300 ")
        r = self.verify(self.lines[:end + 1])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"verified 6 checkpoints over 300 ticks\n")

    def test_the_first_differing_state_is_named_with_both_hashes(self):
        lines = list(self.lines)
        at = self.line_of("# state 150 ")
        good = lines[at].split()[3]
        lines[at] = "# state 150 0123456789abcdef"
        r = self.verify(lines)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stdout.decode(), "state differs at tick 150 (line %d): recorded "
                         "0123456789abcdef, replayed %s\n" % (at + 1, good))
        self.assertEqual(r.stderr, b"")

    def test_a_changed_event_desynchronises_the_next_checkpoint(self):
        for old, new, tick in (("59 keyboard 9", "59 keyboard 10", 100),  # no burst
                               ("123 keyboard 13", "123 keyboard 12", 150),  # no pause
                               ("299 windowstatus 0", "299 windowstatus 3", 300)):  # 'w' kept
            with self.subTest(change=new):
                lines = [new if l == old else l for l in self.lines]
                self.assertNotEqual(lines, self.lines, old)
                r = self.verify(lines)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(b"state differs at tick %d " % tick, r.stdout)

    def test_a_replay_that_quits_before_a_checkpoint_fails(self):
        lines = list(self.lines)
        lines.insert(self.line_of("17 keyboard 119"), "5 keyboard 27")
        r = self.verify(lines)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"the replay quit at tick 5, before the checkpoint of tick 50", r.stdout)

    def test_a_missing_checkpoint_fails_naming_its_tick_and_where_it_belongs(self):
        lines = self.lines
        s50, s150, s300 = (self.line_of("# state %d " % t) for t in (50, 150, 300))
        s1850, s1900 = self.line_of("# state 1850 "), self.line_of("# state 1900 ")
        without = lambda *drop: [l for i, l in enumerate(lines) if i not in drop]
        no_checkpoints = [l for l in lines if not l.startswith("# state ")]
        cases = [
            # (description, lines, tick, the lines it belongs between)
            ("one in the middle deleted", without(s150), 150, s150, s150 + 1),
            ("every one deleted", no_checkpoints, 50, s50, s50 + 1),
            ("one between two checkpoints deleted", without(s1850), 1850, s1850, s1850 + 1),
            ("the last one deleted", without(s1900), 1900, s1900, s1900 + 1),
            # The run quit on tick 300: tick 300 itself has one.
            ("the one of the closing tick deleted", lines[:s300] + ["# ticks 300"], 300, s300,
             s300 + 1),
            # A killed program: everything up to its last line is there.
            ("cut short after it was deleted", without(s300)[:s300 + 1], 300, s300, s300 + 1),
            ("every one deleted, the replay quitting early",
             no_checkpoints[:4] + ["5 keyboard 27"] + no_checkpoints[4:], 50, s50 + 1, s50 + 2),
        ]
        for what, text, tick, after, before in cases:
            with self.subTest(fault=what):
                r = self.verify(text)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stdout.decode(), "checkpoint of tick %d missing: expected "
                                 "'# state %d HASH' between lines %d and %d\n"
                                 % (tick, tick, after, before))

    def test_recordings_out_of_order_or_malformed_are_refused_with_the_line(self):
        lines = self.lines
        s50 = self.line_of("# state 50 ")
        cases = [
            # (description, lines, line number, words)
            ("checkpoint after its tick's event", lines[:s50] + ["50 keyboard 119"] + lines[s50:],
             s50 + 2, b"a checkpoint comes before the events of its tick"),
            ("lines swapped", lines[:s50] + [lines[s50 + 1], lines[s50]] + lines[s50 + 2:],
             s50 + 2, b"goes backwards"),
            ("tick going backwards", lines[:s50 + 1] + ["49 keyboard 119"] + lines[s50 + 1:],
             s50 + 2, b"tick number 49 goes backwards (after 50)"),
            ("short hash", lines[:s50] + [lines[s50][:-1]] + lines[s50 + 1:], s50 + 1,
             b"16 lower-case hexadecimal digits"),
            ("no hash", lines[:s50] + ["# state 50"] + lines[s50 + 1:], s50 + 1,
             b"expected '# state TICK HASH'"),
            ("line after the closing ticks", lines + ["1923 keyboard 119"], len(lines) + 1,
             b"closing '# ticks 1923'"),
            ("header not first", [lines[1], lines[0]] + lines[2:], 2, b"belongs on the first line"),
            ("size after an event", lines[:1] + ["0 keyboard 119", lines[1]] + lines[2:], 3,
             b"'# size W H' comes before every event"),
            ("checkpoint at tick 75", lines[:s50] + [lines[s50].replace(" 50 ", " 75 ")] +
             lines[s50 + 1:], s50 + 1, b"checkpoints only after every 50th tick"),
            ("checkpoint with a word for its tick",
             lines[:s50] + ["# state abc " + lines[s50].split()[3]] + lines[s50 + 1:], s50 + 1,
             b"expected '# state TICK HASH'"),
            ("checkpoint without tick and hash", lines[:s50] + ["# state  "] + lines[s50 + 1:],
             s50 + 1, b"expected '# state TICK HASH'"),
        ]
        for what, text, number, words in cases:
            with self.subTest(fault=what):
                r = self.verify(text)
                self.assertEqual(r.returncode, 2, r.stdout)
                self.assertEqual(r.stdout, b"")
                self.assertIn(b"<stdin>:%d: " % number, r.stderr)
                self.assertIn(words, r.stderr)
        r = run(["--verify", "-"], b"0 keyboard 119\n")
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"not a recording", r.stderr)

    def test_verify_takes_the_recording_alone(self):
        for args in (["--verify"], ["--verify", RECORDING, "--bubbles"],
                     ["--ticks", "5", "--verify", RECORDING]):
            with self.subTest(args=args):
                r = run(args)
                self.assertEqual(r.returncode, 2)
                self.assertIn(b"--verify takes the recording and nothing else", r.stderr)

    def test_a_trace_of_a_recording_runs_its_ticks(self):
        r = run(["--every", "1000", RECORDING])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        ticks = [json.loads(l)["tick"] for l in r.stdout.splitlines()]
        self.assertEqual(ticks, [0, 1000, 1923, 1923], "the states, then the quit")


if __name__ == "__main__":
    unittest.main()

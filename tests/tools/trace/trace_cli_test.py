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
# A session recorded from the real program under Xvfb (tests/app).
RECORDING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "recordings", "session.txt")

# The command a tool of another platform's build runs through (Wine).
LAUNCHER = shlex.split(os.environ.get("THALASSOR_LAUNCHER", ""))


def run(args, stdin=b"", **kwargs):
    return subprocess.run([*LAUNCHER, TOOL, *args], input=stdin, capture_output=True, **kwargs)


def run_streamed(args, chunks):
    """Runs the tool with the chunks piped to it as they are made (they need
    not fit in memory here); returns its status, output, errors and its peak
    resident memory in MiB."""
    process = subprocess.Popen([TOOL, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        for chunk in chunks:
            process.stdin.write(chunk)
        process.stdin.close()
    except BrokenPipeError:
        pass  # it stopped reading, as it should for input it refuses
    finally:
        try:
            process.stdin.close()
        except BrokenPipeError:
            pass
    out, err = process.stdout.read(), process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    process.stdout.close()
    process.stderr.close()
    return process.returncode, out, err, usage.ru_maxrss / 1024


def repeated(block, total):
    """total bytes (rounded up to whole blocks) of block, a block at a time."""
    for _ in range(-(-total // len(block))):
        yield block


HEADER = b"# thalassor recording 1\n"
NOTHING_CHECKED = (b"nothing checked: the recording ran %d ticks, and its first checkpoint "
                   b"would follow tick 50\n")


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
        ([], b"-0 keyboard 1\n", [b"<stdin>:1:", b"tick number '-0'"]),
        ([], b"0 motion -0 5\n", [b"<stdin>:1:", b"argument '-0'"]),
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


class VerifyOutcomes(unittest.TestCase):
    def test_a_recording_too_short_for_a_checkpoint_says_nothing_was_checked_and_passes(self):
        cases = [
            ("the header alone", HEADER, 0),
            ("cut right after its size", HEADER + b"# size 640 480\n", 0),
            ("a program that quit at once",
             HEADER + b"# size 640 480\n0 windowstatus 1\n0 display\n0 keyboard 27\n# ticks 0\n",
             0),
            ("a program that quit before its first checkpoint",
             HEADER + b"# size 640 480\n0 display\n30 keyboard 27\n# ticks 30\n", 30),
        ]
        for what, text, ticks in cases:
            with self.subTest(recording=what):
                r = run(["--verify", "-"], text)
                self.assertEqual((r.returncode, r.stderr), (0, b""), r.stderr)
                self.assertEqual(r.stdout, NOTHING_CHECKED % ticks)

    @unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
    def test_output_that_cannot_be_written_has_status_two_and_a_message(self):
        for args, stdin, words in (
                (["--ticks", "300"], b"", b"cannot write the trace to standard output"),
                (["--ticks", "0"], b"", b"cannot write the trace to standard output"),
                (["--verify", RECORDING], b"", b"cannot write the result to standard output"),
                (["--verify", "-"], HEADER, b"cannot write the result to standard output")):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                r = subprocess.run([*LAUNCHER, TOOL, *args], input=stdin, stdout=full,
                                   stderr=subprocess.PIPE)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(words, r.stderr)

    def test_a_script_file_traces_as_the_same_script_on_standard_input(self):
        # A file is read twice (its errors and ticks, then its events as they
        # are replayed); standard input once, its events kept.
        cases = [
            ("events up to the end", [], b"0 keyboard 119\n30 keyboardup 119\n"),
            ("events past --ticks", ["--ticks", "20"], b"0 keyboard 119\n10 keyboard 9\n"
                                                     b"25 keyboard 9\n40 keyboard 9\n"),
            ("events after a quit", ["--ticks", "50"], b"0 keyboard 119\n5 keyboard 27\n"
                                                     b"5 keyboard 9\n9 keyboard 9\n"),
            ("a closing tick count before later events", [],
             b"# thalassor recording 1\n0 keyboard 119\n60 keyboard 9\n# ticks 40\n"),
            ("a bad line after a good one", [], b"0 keyboard 119\n3 frobnicate\n"),
        ]
        with tempfile.TemporaryDirectory() as d:
            for what, args, text in cases:
                with self.subTest(what):
                    path = os.path.join(d, "script.txt")
                    with open(path, "wb") as f:
                        f.write(text)
                    piped = run([*args, "--every", "5", "-"], text)
                    filed = run([*args, "--every", "5", path])
                    self.assertEqual((filed.returncode, filed.stdout),
                                     (piped.returncode, piped.stdout))
                    self.assertEqual(filed.stderr, piped.stderr.replace(
                        b"<stdin>", os.fsencode(path)))

    def test_a_reader_that_stops_early_gives_status_two_and_a_message(self):
        # A pipe whose reader has gone, as under "| head -c 10": a message and
        # status 2, not a silent end by SIGPIPE.
        for args, stdin, words in (
                (["--ticks", "200000", "-"], b"0 keyboard 119\n", b"cannot write the trace"),
                (["--verify", RECORDING], b"", b"cannot write the result")):
            with self.subTest(args=args):
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    r = subprocess.run([*LAUNCHER, TOOL, *args], input=stdin, stdout=writer,
                                       stderr=subprocess.PIPE, timeout=300)
                finally:
                    os.close(writer)
                self.assertEqual(r.returncode, 2, r.stderr)
                # The reason is the platform's: "Broken pipe" on Linux,
                # "Invalid argument" from the Windows C library.
                self.assertIn(words + b" to standard output: ", r.stderr)

    def test_the_help_names_what_each_exit_status_means(self):
        help_text = " ".join(run(["--help"]).stdout.decode().split())
        statuses = help_text[help_text.index("Exit status:"):]
        with open(RECORDING, "rb") as f:
            lines = f.read().decode().splitlines()
        quits_early = lines[:4] + ["5 keyboard 27"] + lines[4:]
        differs = [l if not l.startswith("# state 150 ") else "# state 150 0123456789abcdef"
                   for l in lines]
        missing = [l for l in lines if not l.startswith("# state 150 ")]
        text = lambda ls: ("\n".join(ls) + "\n").encode()
        for stdin, status, phrase in (
                (HEADER, 0, "0 on success (also after a quit event, and for a recording with "
                            "nothing to check)"),
                (text(differs), 1, "1 when a verified state differs"),
                (text(missing), 1, "a checkpoint is missing"),
                (text(quits_early), 1, "the replay quit before a checkpoint"),
                (b"0 keyboard 119\n", 2, "2 on bad input")):
            with self.subTest(phrase=phrase):
                self.assertEqual(run(["--verify", "-"], stdin).returncode, status)
                self.assertIn(phrase, statuses)
        self.assertIn("when the trace or the result cannot be written", statuses)


class TornRecordings(unittest.TestCase):
    """A recording cut inside a line (a full disk, a kill) reads as the lines
    before the cut, with one warning that names the file and the line."""

    @classmethod
    def setUpClass(cls):
        with open(RECORDING, "rb") as f:
            cls.text = f.read()

    def cut_inside(self, line_start, keep):
        """The recording up to `keep` bytes into its first line starting with
        line_start, and the number of that line."""
        at = self.text.index(b"\n" + line_start) + 1
        return self.text[:at + keep], self.text[:at].count(b"\n") + 1, self.text[:at]

    def test_a_torn_last_line_is_left_out_with_one_warning(self):
        cases = [
            # (the line cut, bytes of it kept, what the piece would read as)
            (b"# size 640 480", 12, "a size of 640 x 4"),
            (b"# size 640 480", 3, "a comment"),
            (b"17 keyboard 119", 13, "key 1"),
            (b"# state 350 ", 20, "a short hash"),
            (b"# ticks 1923", 10, "a closing tick count of 19"),
        ]
        for line_start, keep, reads_as in cases:
            torn, number, whole = self.cut_inside(line_start, keep)
            warning = (b"thalassor-trace: warning: <stdin>:%d: the recording's last line has no "
                       b"line end (it was cut short there), so it is left out\n" % number)
            for args in (["--verify", "-"], ["--every", "500", "-"]):
                with self.subTest(piece=reads_as, args=args):
                    want = run(args, whole)
                    r = run(args, torn)
                    self.assertEqual((r.returncode, r.stdout), (want.returncode, want.stdout))
                    self.assertEqual(r.stderr, warning + want.stderr)

    def test_the_warning_names_the_file(self):
        torn, number, _ = self.cut_inside(b"314 windowstatus 1", 11)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "cut.txt")
            with open(path, "wb") as f:
                f.write(torn)
            r = run(["--verify", path])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(r.stdout.startswith(b"verified 6 checkpoints over 300 ticks"), r.stdout)
            self.assertEqual(r.stderr.count(b"warning"), 1, r.stderr)
            self.assertIn(b"warning: " + os.fsencode(path) + b":%d: " % number, r.stderr)

    def test_a_hand_written_scripts_last_line_counts_without_its_line_end(self):
        r = run(["--ticks", "1"], b"# no recording\n0 keyboard 119")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(json.loads(r.stdout.splitlines()[-1])["controls"]["moveForward"], 1)


class LineEnds(unittest.TestCase):
    """A file with old Mac line ends (carriage returns alone) would read as
    its first line with the rest a comment: refused with the file, the line
    and why. A carriage return and a line feed end a line as a line feed does."""

    @classmethod
    def setUpClass(cls):
        with open(RECORDING, "rb") as f:
            cls.text = f.read()

    def run_file(self, args, text):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "script.txt")
            with open(path, "wb") as f:
                f.write(text)
            return run([*args, path]), os.fsencode(path)

    def test_a_carriage_return_without_a_line_feed_is_refused_with_the_file_and_line(self):
        script = b"# hold w\n0 keyboard 119\n200 keyboard 27\n"
        cases = [
            # (what, arguments, text, line)
            ("a recording, verified", ["--verify"], self.text.replace(b"\n", b"\r"), 1),
            ("a recording, traced", ["--every", "500"], self.text.replace(b"\n", b"\r"), 1),
            ("a recording longer than a line may be", ["--verify"],
             (self.text * 3).replace(b"\n", b"\r"), 1),
            ("a script", [], script.replace(b"\n", b"\r"), 1),
            ("a script longer than a line may be", [], b"0 keyboard 119\r" * 400, 1),
            ("one inside a line", [], script.replace(b"keyboard 119", b"keyboard\r119"), 2),
        ]
        for what, args, text, line in cases:
            with self.subTest(what):
                r, path = self.run_file(args, text)
                self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr)
                self.assertIn(path + b":%d: a carriage return without a line feed (old Mac line "
                              b"ends?" % line, r.stderr)

    def test_carriage_returns_with_line_feeds_read_as_line_feeds(self):
        for args in (["--verify"], ["--every", "500"]):
            with self.subTest(args=args):
                want, _ = self.run_file(args, self.text)
                r, _ = self.run_file(args, self.text.replace(b"\n", b"\r\n"))
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (want.returncode, want.stdout, want.stderr))
                self.assertEqual(want.returncode, 0, want.stderr)


@unittest.skipIf(LAUNCHER, "peak memory and special files are the native build's")
class BoundedReading(unittest.TestCase):
    """Memory stays bounded by what the replay needs, whatever the input's
    size; special files are refused instead of read for ever."""
    MIB = 1 << 20

    def test_an_endless_line_is_refused_at_the_bound_with_its_number(self):
        for what, args, chunks, line in (
                ("a 512 MiB line of NULs", ["--verify", "-"],
                 repeated(bytes(self.MIB), 512 * self.MIB), 1),
                ("a long line after a good one", ["-"],
                 [b"0 keyboard 119\n"] + list(repeated(b"7" * self.MIB, 64 * self.MIB)), 2),
                ("a 4097-byte line", ["-"], [b"#" * 4097 + b"\n"], 1)):
            with self.subTest(input=what):
                status, out, err, peak = run_streamed(args, chunks)
                self.assertEqual((status, out), (2, b""), err)
                self.assertIn(b"<stdin>:%d: line longer than 4096 bytes" % line, err)
                self.assertLess(peak, 100, "MiB")

    def test_a_one_line_file_of_512_mib_is_refused_without_being_read_whole(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "big.txt")
            with open(path, "wb") as f:
                f.truncate(512 * self.MIB)  # sparse: costs no disk
            status, out, err, peak = run_streamed([path], [])
            self.assertEqual((status, out), (2, b""), err)
            self.assertIn(os.fsencode(path) + b":1: line longer than 4096 bytes", err)
            self.assertLess(peak, 100, "MiB")

    def test_verify_keeps_none_of_what_it_has_checked(self):
        # 6.7 million events: kept, they and the text would take over 300 MiB.
        lines = 64 * self.MIB // len(b"0 display\n")
        status, out, err, peak = run_streamed(
            ["--verify", "-"], [HEADER] + list(repeated(b"0 display\n" * 100000, 64 * self.MIB)))
        self.assertEqual((status, err), (0, b""), err)
        self.assertEqual(out, NOTHING_CHECKED % 0)
        self.assertLess(peak, 100, "MiB for %d events" % lines)

    def test_a_trace_of_a_script_file_keeps_none_of_its_events(self):
        # 6.7 million events: kept, they would take over 250 MiB.
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "long.txt")
            with open(path, "wb") as f:
                for block in repeated(b"0 display\n" * 100000, 64 * self.MIB):
                    f.write(block)
            status, out, err, peak = run_streamed(["--ticks", "0", path], [])
            self.assertEqual((status, err), (0, b""), err)
            self.assertEqual(len(out.splitlines()), 1)
            self.assertLess(peak, 100, "MiB")

    def test_verify_of_endless_events_that_are_no_recording_stops_at_the_first(self):
        # What `yes "0 display" | thalassor-trace --verify -` is.
        status, out, err, peak = run_streamed(
            ["--verify", "-"], repeated(b"0 display\n" * 100000, 256 * self.MIB))
        self.assertEqual((status, out), (2, b""))
        self.assertIn(b"<stdin>: not a recording", err)
        self.assertLess(peak, 100, "MiB")

    def test_a_fifo_or_a_device_is_refused_without_waiting(self):
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "fifo")
            os.mkfifo(fifo)
            for args, words in ((["--verify", fifo], b"is a FIFO"), ([fifo], b"is a FIFO"),
                                (["--verify", "/dev/zero"], b"is a device"),
                                (["/dev/null"], b"is a device")):
                with self.subTest(args=args):
                    try:
                        r = run(args, timeout=20)
                    except subprocess.TimeoutExpired:
                        self.fail("%s waited on a file that never ends" % args)
                    self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr)
                    self.assertIn(os.fsencode(args[-1]) + b": " + words, r.stderr)

    def test_standard_input_may_be_a_fifo(self):
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "fifo")
            os.mkfifo(fifo)
            writer = subprocess.Popen(["sh", "-c", 'printf "0 keyboard 119\\n" > "$0"', fifo])
            with open(fifo, "rb") as source:
                r = subprocess.run([TOOL, "--ticks", "1", "-"], stdin=source, capture_output=True,
                                   timeout=60)
            writer.wait()
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(json.loads(r.stdout.splitlines()[-1])["controls"]["moveForward"], 1)

    def test_line_numbers_count_past_two_to_the_31st(self):
        blank_lines = 1 << 31
        status, out, err, _ = run_streamed(
            ["--ticks", "0"],
            list(repeated(b"\n" * (16 * self.MIB), blank_lines)) + [b"0 keyboard 1\nx\n"])
        self.assertEqual(status, 2, err)
        self.assertIn(b"<stdin>:%d: expected 'TICK EVENT ARGS...'" % (blank_lines + 2), err)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Every example in the README and the pages of docs/ runs as written.

- A fenced block without a language whose lines are events is a replay
  script: thalassor-trace runs it, and every event must be delivered.
- Every line of a ```sh block is a command, run in order from a scratch
  directory (one for each block) in which build/ is the build directory and
  the source folders are at hand as in a checkout. The tools' commands must
  succeed without a word about undelivered events; the build, test, install
  and benchmark commands are left to the test command itself; a command that
  records a session with the program (THALASSOR_RECORD=FILE ...) needs a
  display and a player, so here FILE is the session the end-to-end tests
  recorded from the real program, and the commands after it use that. Any
  other command fails this test until it is classified here.
- Commands a backslash continues onto the next line are one command.
- The README's tools table gives each tool's usage line, in its last
  column, as its --help does.

  readme_examples_test.py SOURCE_DIR BUILD_DIR"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD = os.path.abspath(sys.argv.pop(1)), os.path.abspath(sys.argv.pop(1))
README = os.path.join(SOURCE, "README.md")
PAGES = [README] + sorted(glob.glob(os.path.join(SOURCE, "docs", "*.md")))
TOOLS = ("thalassor-trace", "thalassor-render", "thalassor-compare", "thalassor-textures")
# Commands the pages show that this test does not run, and why.
RECORDED_SESSION = os.path.join(SOURCE, "tests", "tools", "trace", "recordings", "session.txt")
NOT_RUN = [
    (r"^(taskset -c \S+ |nice -n -?\d+ )?(\./)?scripts/", "a build, test, measuring or maintenance script"),
    (r"^(cmake|ctest) ", "a build or install command"),
    (r"^build/bench/", "a benchmark (see docs/performance.md)"),
    (r"^build-es2/", "a tool of the ES2 build, whose own tests draw with it"),
    (r"^cd build(-es2)?/app && ", "the program in a window, which the end-to-end tests start"),
    (r"^build-fuzz/", "a fuzz target, which scripts/fuzz.sh runs for a bounded time"),
    (r"^(\w+=\S+ )*build/tests/", "a test program, which ctest runs"),
]


def fenced_blocks(text):
    """(language, [lines]) of every fenced block."""
    return [(m.group(1), m.group(2).splitlines())
            for m in re.finditer(r"^```(\w*)\n(.*?)^```", text, re.S | re.M)]


def is_script(lines):
    events = [l for l in lines if l.strip() and not l.lstrip().startswith("#")]
    return events and all(re.match(r"\d+\s+[a-z]+", l) for l in events)


def commands(lines):
    """(command, the line it starts on) for each command of a block."""
    pending, first = "", None
    for line in lines:
        text = re.sub(r"\s+#\s.*$", "", line).strip()
        if not pending and (not text or text.startswith("#")):
            continue
        if first is None:
            first = line
        if text.endswith("\\"):
            pending += text[:-1].rstrip() + " "
            continue
        yield pending + text, first
        pending, first = "", None


class ReadmeExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(README, encoding="utf-8") as f:
            cls.text = f.read()
        cls.blocks = []
        for page in PAGES:
            with open(page, encoding="utf-8") as f:
                cls.blocks += fenced_blocks(f.read())

    def scratch(self):
        """A directory laid out like a checkout with its build in build/."""
        d = tempfile.TemporaryDirectory(prefix="thalassor-readme-")
        self.addCleanup(d.cleanup)
        os.symlink(BUILD, os.path.join(d.name, "build"))
        for name in ("tests", "docs", "scripts", "fuzz"):
            os.symlink(os.path.join(SOURCE, name), os.path.join(d.name, name))
        return d.name

    def test_every_script_runs_with_every_event_delivered(self):
        scripts = [lines for lang, lines in self.blocks if lang == "" and is_script(lines)]
        self.assertTrue(scripts, "no script example found in the pages")
        trace = os.path.join(BUILD, "tools", "thalassor-trace")
        for lines in scripts:
            text = "\n".join(lines) + "\n"
            with self.subTest(script=lines[0]):
                r = subprocess.run([trace], input=text.encode(), capture_output=True, timeout=120)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"", "the script as the page shows it")
                quits = [l for l in lines if re.match(r"\d+\s+(keyboard\s+(27|48)|menu\s+0)\b", l)]
                if quits:
                    self.assertIn(b'"quit": true', r.stdout.splitlines()[-1],
                                  "the script's quit takes effect")

    def test_every_command_runs_as_written(self):
        ran = 0
        for lang, lines in self.blocks:
            if lang != "sh":
                continue
            workdir = self.scratch()
            for command, line in commands(lines):
                with self.subTest(command=command):
                    record = re.match(r"^THALASSOR_RECORD=(\S+) ", command)
                    if record:
                        target = subprocess.run(["bash", "-c", "echo " + record.group(1)],
                                                cwd=workdir, capture_output=True, text=True)
                        shutil.copyfile(RECORDED_SESSION,
                                        os.path.join(workdir, target.stdout.strip()))
                        continue
                    reason = next((why for pattern, why in NOT_RUN if re.search(pattern, command)),
                                  None)
                    if reason:
                        continue
                    self.assertRegex(command, r"^build/tools/thalassor-",
                                     "an example this test does not know how to run; "
                                     "run it here or name it in NOT_RUN")
                    r = subprocess.run(["bash", "-c", command], cwd=workdir,
                                       capture_output=True, timeout=300)
                    self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
                    self.assertNotIn(b"not delivered", r.stderr)
                    said = re.search(r"\s#\s+(verified .*)$", line)
                    if said:
                        self.assertEqual(r.stdout.decode().strip(), said.group(1).strip(),
                                         "what the page says the command prints")
                    ran += 1
        self.assertGreaterEqual(ran, 3, "the pages' tool examples were not found")

    def test_the_synopsis_of_each_tool_is_its_usage_line(self):
        rows = {m.group(1): m.group(2).rsplit(" | ", 1)[-1]
                for m in re.finditer(r"^\| `(thalassor-[a-z]+)` \| (.*) \|$", self.text, re.M)}
        self.assertEqual(sorted(rows), sorted(TOOLS), "a synopsis row for each tool")
        for tool in TOOLS:
            with self.subTest(tool=tool):
                r = subprocess.run([os.path.join(BUILD, "tools", tool), "--help"],
                                   capture_output=True, timeout=60)
                self.assertEqual(r.returncode, 0)
                # One synopsis a line that starts with the tool's name; an
                # indented line without it continues the one before.
                usage = []
                for line in r.stdout.decode().split("\n\n", 1)[0].splitlines():
                    line = line.replace("Usage:", "", 1).strip()
                    if line.startswith(tool) or not usage:
                        usage.append(line)
                    else:
                        usage[-1] += " " + line
                synopses = [" ".join(s.split()) for s in re.findall(r"`([^`]+)`", rows[tool])]
                self.assertEqual([" ".join(u.split()) for u in usage], synopses)


if __name__ == "__main__":
    unittest.main()

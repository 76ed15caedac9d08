"""The page tests' browser harness (browser.py) against fake browsers that
fail as a broken Chromium does: it says why at once, in one short message
with the browser's last lines, and where Chromium has no usable sandbox it
runs it without one and says so.

Run:  python3 browser_test.py"""

import contextlib
import io
import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import browser as chromium

HERE = os.path.dirname(os.path.abspath(__file__))

SANDBOX_LINE = ("[1:1:0103/120000.000000:FATAL:zygote_host_impl_linux.cc(128)] No usable sandbox! "
                "If you are running on Ubuntu 23.10+ or another Linux distro that has disabled "
                "unprivileged user namespaces with AppArmor, see ... chromium-sandbox")

# (name, shell body of the fake, what the harness's message must hold)
FAKES = [
    ("dies-at-once", "echo 'fake: starting' >&2; echo 'fake: cannot open the profile' >&2; exit 7",
     ["status 7", "cannot open the profile"]),
    ("dies-silently", "exit 1", ["status 1", "said nothing"]),
    # A sandbox message on every start: one retry without it, then the
    # reason of that start.
    ("never-starts", "echo '%s' >&2; exit 1" % SANDBOX_LINE, ["status 1", "No usable sandbox"]),
    # Fine without the sandbox, as where user namespaces are refused; the
    # run without it then fails for its own reason, which is what is told.
    ("sandbox-only",
     'case " $* " in *" --no-sandbox "*) echo "fake: ran without its sandbox" >&2; exit 5 ;; esac\n'
     "echo '%s' >&2; exit 1" % SANDBOX_LINE, ["status 5", "ran without its sandbox"]),
]


class BrowserStartFailures(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="thalassor-fake-browser-")
        self.saved = os.environ.get("THALASSOR_CHROMIUM")
        chromium._said_no_sandbox.clear()

    def tearDown(self):
        if self.saved is None:
            os.environ.pop("THALASSOR_CHROMIUM", None)
        else:
            os.environ["THALASSOR_CHROMIUM"] = self.saved
        chromium._said_no_sandbox.clear()
        for name in os.listdir(self.folder):
            os.remove(os.path.join(self.folder, name))
        os.rmdir(self.folder)

    def fake(self, name, body):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\necho \"$*\" >> %s.calls\n%s\n" % (path, body))
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        os.environ["THALASSOR_CHROMIUM"] = path
        return path

    def calls(self, path):
        with open(path + ".calls") as f:
            return f.read().splitlines()

    def start(self, **options):
        """(the BrowserError's text or None, the harness's own stderr, seconds)"""
        said = io.StringIO()
        began = time.monotonic()
        with contextlib.redirect_stderr(said):
            try:
                chromium.Browser(**options).close()
                text = None
            except chromium.BrowserError as error:
                text = str(error)
        return text, said.getvalue(), time.monotonic() - began

    def test_a_browser_that_dies_is_reported_at_once_with_its_last_lines(self):
        for name, body, wanted in FAKES:
            with self.subTest(name):
                chromium._said_no_sandbox.clear()
                path = self.fake(name, body)
                # A start time-out far beyond the test's: a harness that
                # waits for the port instead of the exit cannot pass.
                text, said, seconds = self.start(sandbox=True, start_timeout=3600)
                self.assertIsNotNone(text, "a browser that died was taken for a started one")
                for part in wanted:
                    self.assertIn(part, text)
                self.assertLessEqual(len(text.splitlines()), 8, text)
                self.assertLess(seconds, 60, "waited on a browser that had exited")
                calls = self.calls(path)
                sandbox_said = "No usable sandbox" in body
                self.assertEqual(len(calls), 2 if sandbox_said else 1, calls)
                self.assertNotIn("--no-sandbox", calls[0].split())
                if sandbox_said:
                    self.assertIn("--no-sandbox", calls[1].split())
                    self.assertIn("running it with --no-sandbox", said)
                else:
                    self.assertEqual(said, "")

    def test_no_sandbox_asked_for_is_never_tried_with_one(self):
        path = self.fake("sandbox-only", FAKES[3][1])
        text, said, _ = self.start(sandbox=False)
        self.assertIn("ran without its sandbox", text)
        self.assertEqual(len(self.calls(path)), 1)
        self.assertIn("--no-sandbox", self.calls(path)[0].split())

    def test_a_browser_that_never_answers_is_stopped_and_reported(self):
        path = self.fake("hangs", "echo 'fake: waiting for nothing' >&2\nexec sleep 600")
        text, _, _ = self.start(sandbox=False, start_timeout=2)
        self.assertIn("no DevTools port in 2 s", text)
        self.assertIn("waiting for nothing", text)
        self.assertTrue(os.path.exists(path + ".calls"))


class LeavesNothingBehind(unittest.TestCase):
    """A real Chromium started and stopped by the harness, in a process
    whose HOME and TMPDIR are empty folders: they stay empty."""

    def test_home_and_tmp_stay_as_they_were(self):
        # Given as the child's own temporary folder: short, as a user's is.
        with tempfile.TemporaryDirectory(prefix="thalassor-leftovers-",
                                         dir=chromium.private_home.system_tmp()) as top:
            folders = {name: os.path.join(top, name) for name in ("home", "tmp", "scratch")}
            for path in folders.values():
                os.mkdir(path)
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith("XDG_") and k != "THALASSOR_CHROMIUM"}
            env.update(HOME=folders["home"], TMPDIR=folders["tmp"],
                       THALASSOR_TEST_SCRATCH=folders["scratch"])
            code = ("import browser; b = browser.Browser(); "
                    "b.call('Page.navigate', url='data:text/html,<p>hello</p>'); b.close()")
            done = subprocess.run([sys.executable, "-c", code], cwd=HERE, env=env,
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr[-2000:])
            for name, path in folders.items():
                left = []
                for base, dirs, files in os.walk(path):
                    left += [os.path.relpath(os.path.join(base, n), path) for n in dirs + files]
                self.assertEqual(left, [], "left in %s" % name)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

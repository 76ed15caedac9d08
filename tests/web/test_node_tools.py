"""The web build's tools, run by Node.js, against the Linux build, byte for
byte: the texture files, and long simulation runs with the bubbles and the
sea floor from no input and from a long random input (the Windows build's
comparisons, with Node.js in Wine's place).

Run one group:  python3 test_node_tools.py GROUP
THALASSOR_NATIVE_BUILD_DIR and THALASSOR_WEB_BUILD_DIR name the two builds,
THALASSOR_NODE the Node.js that runs the web build's tools."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
import test_cross_platform as cross  # noqa: E402

WEB = os.environ.get("THALASSOR_WEB_BUILD_DIR", "")
NODE = os.environ.get("THALASSOR_NODE", "node")


def web(*parts):
    return [NODE, os.path.join(WEB, *parts)]


class Textures(cross.Workdir):
    def test_the_web_tool_paints_the_same_files(self):
        dirs = {}
        for name in ("linux", "web"):
            dirs[name] = os.path.join(self.dir, name)
            os.mkdir(dirs[name])
        try:
            cross.run_to_file(cross.native("tools", "thalassor-textures") + [dirs["linux"]],
                              os.path.join(self.dir, "linux.out"))
            cross.run_to_file(web("tools", "thalassor-textures.js") + [dirs["web"]],
                              os.path.join(self.dir, "web.out"))
            for name in ("sand.raw", "surface.raw"):
                with open(os.path.join(dirs["linux"], name), "rb") as a, \
                        open(os.path.join(dirs["web"], name), "rb") as b:
                    linux_bytes, web_bytes = a.read(), b.read()
                self.assertEqual(len(web_bytes), 262144, name)
                self.assertTrue(linux_bytes == web_bytes, "%s differs between the builds" % name)
        finally:
            for d in dirs.values():
                for name in os.listdir(d):
                    os.remove(os.path.join(d, name))
                os.rmdir(d)


class LongRuns(cross.Workdir):
    TICKS = cross.LongRuns.TICKS

    def compare(self, what, script):
        args = ["--bubbles", "--terrain", "--ticks", self.TICKS, "--every", "5", script]
        size = self.same_output(what, cross.native("tools", "thalassor-trace") + args,
                                web("tools", "thalassor-trace.js") + args)
        print("%s: %s ticks, %d bytes of trace the same" % (what, self.TICKS, size))

    def test_the_idle_demo_with_bubbles_and_sea_floor(self):
        empty = os.path.join(self.dir, "empty.txt")
        open(empty, "w").close()
        self.compare("the idle demo", empty)

    def test_a_long_random_input(self):
        script = os.path.join(self.dir, "random.txt")
        with open(script, "w") as f:
            f.write(cross.random_script(9, int(self.TICKS)))
        self.compare("the random input", script)


# (what, the shell command with {tool} for either build's trace tool): bad
# input, and standard streams that are closed, FIFOs or pipes that close.
BAD_INPUTS = [
    ("a FIFO without a writer", "{tool} fifo", 2),
    ("a directory", "{tool} folder", 2),
    ("a file that is not there", "{tool} nothing.txt", 2),
    ("a bad line", "{tool} bad.txt", 2),
    ("a tick that goes backwards", "{tool} backwards.txt", 2),
    ("standard input closed", "{tool} - <&-", 2),
    ("standard input closed, verifying", "{tool} --verify - <&-", 2),
    ("standard output closed", "{tool} good.txt >&-", 2),
    ("standard output closed, verifying", "{tool} --verify recording.txt >&-", 2),
    ("a reader that stops early", "{tool} --ticks 200000 good.txt | head -c 10 >/dev/null; "
                                  "exit ${{PIPESTATUS[0]}}", 2),
    # Not closed but empty: an empty script, traced.
    ("a script from /dev/null", "{tool} - </dev/null >/dev/null", 0),
    ("an unknown option", "{tool} --frobnicate good.txt", 2),
]


class BadInputs(cross.Workdir):
    """The web build's trace tool against the Linux one on the same bad
    input: the same exit status and the same message."""

    def setUp(self):
        super().setUp()
        os.mkfifo(os.path.join(self.dir, "fifo"))
        os.mkdir(os.path.join(self.dir, "folder"))
        files = {"good.txt": "0 keyboard 119\n10 keyboardup 119\n", "bad.txt": "0 keyboard\n",
                 "backwards.txt": "5 keyboard 119\n3 keyboardup 119\n",
                 "recording.txt": "# thalassor recording 1\n# size 640 480\n0 keyboard 119\n"}
        for name, text in files.items():
            with open(os.path.join(self.dir, name), "w") as f:
                f.write(text)

    def tearDown(self):
        os.rmdir(os.path.join(self.dir, "folder"))
        super().tearDown()

    def run_shell(self, command, tool):
        line = command.format(tool=" ".join(shlex.quote(part) for part in tool))
        try:
            done = subprocess.run(["bash", "-c", line], cwd=self.dir, capture_output=True,
                                  timeout=60)
        except subprocess.TimeoutExpired:
            return "still running after 60 s", b""
        return done.returncode, done.stderr

    def test_the_same_status_and_message_as_the_linux_tool(self):
        native_tool = cross.native("tools", "thalassor-trace")
        web_tool = web("tools", "thalassor-trace.js")
        for what, command, status in BAD_INPUTS:
            with self.subTest(what):
                linux = self.run_shell(command, native_tool)
                self.assertEqual(linux[0], status, "the Linux tool: %r" % (linux,))
                self.assertEqual(self.run_shell(command, web_tool), linux)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

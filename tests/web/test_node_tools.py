"""The web build's tools, run by Node.js, against the Linux build, byte for
byte: the texture files, and long simulation runs with the bubbles and the
sea floor from no input and from a long random input (the Windows build's
comparisons, with Node.js in Wine's place).

Run one group:  python3 test_node_tools.py GROUP
THALASSOR_NATIVE_BUILD_DIR and THALASSOR_WEB_BUILD_DIR name the two builds,
THALASSOR_NODE the Node.js that runs the web build's tools."""

import os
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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

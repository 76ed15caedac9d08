"""The Debian package as installed: unpacked into a scratch directory with
dpkg-deb -x (nothing is installed on the machine), then met as a user meets
it. The game's command, started from any directory as its desktop entry
starts it, runs the program textured under Xvfb, records where it was
started and quits with status 0 on Esc; the installed tools do their work;
the desktop entry, icons, metadata and manual pages pass Debian's
validators; the dependencies are those of the binaries.

    test_package.py PACKAGE.deb [unittest options]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

import checks  # noqa: E402
import harness  # noqa: E402

PACKAGE = None


def run(args, **kwargs):
    done = checks.run(args, **kwargs)
    if done.returncode != 0:
        raise AssertionError("%s exited %d: %s" % (" ".join(args), done.returncode,
                                                   done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def setUpModule():
    global ROOT
    ROOT = tempfile.mkdtemp(prefix="thalassor-deb-")
    run(["dpkg-deb", "-x", PACKAGE, ROOT])


def tearDownModule():
    shutil.rmtree(ROOT, True)


class Unpacked(checks.InstalledFiles, checks.InstalledCommand, unittest.TestCase):
    prefix = "/usr"
    program_dir = "games"
    texture_dir = "share/games/thalassor"

    @property
    def root(self):
        return ROOT

    def test_files_are_where_debian_puts_a_game_and_its_tools(self):
        self.assertTrue(os.access(os.path.join(ROOT, "usr/games/thalassor"), os.X_OK))
        self.assertTrue(os.access(os.path.join(ROOT, "usr/lib/games/thalassor/thalassor"), os.X_OK))
        for tool in checks.TOOLS:
            self.assertTrue(os.access(os.path.join(ROOT, "usr/bin", tool), os.X_OK), tool)
        for name in ("sand.raw", "surface.raw"):
            self.assertEqual(os.path.getsize(os.path.join(ROOT, "usr/share/games/thalassor", name)),
                             harness.TEXTURE_BYTES, name)
        doc = os.path.join(ROOT, "usr/share/doc/thalassor")
        self.assertEqual(sorted(os.listdir(doc)), ["changelog.gz", "copyright"])
        with open(os.path.join(doc, "copyright")) as f:
            self.assertTrue(f.readline().startswith(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        self.assertFalse(os.path.exists(os.path.join(ROOT, "usr/local")), "files in /usr/local")

    def test_depends_names_the_package_of_every_library_the_binaries_load(self):
        depends = run(["dpkg-deb", "-f", PACKAGE, "Depends"])
        named = {name.strip() for name in re.split(r"[,|]", re.sub(r"\([^)]*\)", "", depends))}
        binaries = ["usr/lib/games/thalassor/thalassor"] + ["usr/bin/" + tool for tool in checks.TOOLS]
        for binary in binaries:
            path = os.path.join(ROOT, binary)
            dynamic = run(["readelf", "-d", path])
            # Where the loader finds each library, for the ones this binary names.
            found = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", path]), re.M))
            for soname in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic):
                with self.subTest(binary=binary, library=soname):
                    self.assertIn(soname, found, "the loader does not find %s" % soname)
                    self.assertIn(package_of(found[soname]), named, "Depends: %s" % depends)


class InstalledTools(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="thalassor-deb-tools-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def tool(self, name):
        return os.path.join(ROOT, "usr/bin", name)

    def test_textures_tool_writes_the_packaged_texture_files(self):
        run([self.tool("thalassor-textures"), self.scratch])
        for name in ("sand.raw", "surface.raw"):
            with open(os.path.join(self.scratch, name), "rb") as made, \
                    open(os.path.join(ROOT, "usr/share/games/thalassor", name), "rb") as packaged:
                self.assertTrue(made.read() == packaged.read(), "%s differs" % name)

    def test_trace_tool_reproduces_the_recorded_traces(self):
        # Cases and options as in tests/tools/CMakeLists.txt: a drive with
        # every bubble, and the demo mode over 2700 ticks.
        for name, options in (("drive", ["--bubbles", "--ticks", "200", "--every", "10"]),
                              ("demo", ["--ticks", "2700", "--every", "20"])):
            with self.subTest(trace=name):
                run([sys.executable, os.path.join(SOURCE, "tests/tools/trace_regression.py"),
                     self.tool("thalassor-trace"),
                     os.path.join(SOURCE, "tests/tools/scripts/%s.txt" % name),
                     os.path.join(SOURCE, "tests/tools/expected/%s.jsonl" % name)] + options)

    def test_render_tool_draws_the_golden_close_up_with_the_packaged_textures(self):
        # As tests/golden/cases.txt has it: close-up, 60 ticks, textured;
        # without --textures (from a directory without them) it finds the
        # packaged ones by itself.
        images = os.path.join(SOURCE, "tests/golden/images")
        compare = self.tool("thalassor-compare")
        for textures in (["--textures", os.path.join(ROOT, "usr/share/games/thalassor")], []):
            with self.subTest(textures=textures):
                out = os.path.join(self.scratch, "close-up.png")
                done = checks.run([self.tool("thalassor-render"), "--ticks", "60"] + textures +
                                  ["--out", out, os.path.join(SOURCE, "tests/golden/scripts/close-up.txt")],
                                  cwd=self.scratch)
                self.assertEqual((done.returncode, done.stderr.decode(errors="replace")), (0, ""))
                self.assertEqual(
                    checks.run([compare, os.path.join(images, "close-up.png"), out]).returncode,
                    0, "the drawn close-up does not match the golden picture")
                self.assertEqual(
                    checks.run([compare, os.path.join(images, "drive.png"), out]).returncode,
                    1, "thalassor-compare takes the close-up for the drive picture")


def package_of(library):
    """The installed Debian package that holds the library file."""
    # With the merged /usr, dpkg may know the file under either name.
    twin = library[4:] if library.startswith("/usr/") else "/usr" + library
    for candidate in (library, os.path.realpath(library), twin):
        done = checks.run(["dpkg-query", "-S", candidate])
        if done.returncode == 0:
            return done.stdout.decode().split(":")[0]
    raise AssertionError("no installed package holds %s" % library)


if __name__ == "__main__":
    if len(sys.argv) < 2 or not sys.argv[1].endswith(".deb"):
        sys.stderr.write("usage: test_package.py PACKAGE.deb [unittest options]\n")
        sys.exit(2)
    PACKAGE = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)

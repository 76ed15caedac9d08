"""The Debian packages as installed: each unpacked into a scratch directory
of its own, and all into one, with dpkg-deb -x (nothing is installed on the
machine), then met as a user meets them. The game's command, started from
any directory as its desktop entry starts it, runs the program textured
under Xvfb, records where it was started and quits with status 0 on Esc;
the installed tools do their work; the screensaver lies where xscreensaver
and MATE look for it and names the game's textures; the desktop entry, icons, metadata and
manual pages pass Debian's validators; each package holds its own files,
and its dependencies are exactly those of its binaries, so the game does
not bring the tools' libraries.

    test_package.py GAME.deb TOOLS.deb SCREENSAVER.deb [unittest options]
"""

import os
import re
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))

import checks  # noqa: E402
import harness  # noqa: E402

GAME, TOOLS, SAVER = "thalassor", "thalassor-tools", "thalassor-screensaver"
PACKAGES = {}  # package name: its .deb
ALONE = {}  # package name: the directory it alone is unpacked in
GAME_FILES = ["usr/games/thalassor", "usr/lib/games/thalassor/thalassor",
              "usr/share/games/thalassor/sand.raw", "usr/share/games/thalassor/surface.raw",
              "usr/share/applications/thalassor.desktop", "usr/share/man/man6/thalassor.6.gz"]
TOOL_FILES = ["usr/bin/" + tool for tool in checks.TOOLS] + \
             ["usr/share/man/man1/%s.1.gz" % tool for tool in checks.TOOLS]
SAVER_FILES = ["usr/libexec/xscreensaver/thalassor", "usr/share/xscreensaver/config/thalassor.xml",
               "usr/share/applications/screensavers/thalassor.desktop",
               "usr/share/man/man6/thalassor-screensaver.6.gz"]


def case_fields(path, name):
    """The words after NAME on its line of a case list (trace-cases.txt,
    cases.txt), so that the cases are written in one place."""
    with open(os.path.join(SOURCE, path)) as f:
        for line in f:
            fields = line.split()
            if fields and fields[0] == name:
                return fields[1:]
    raise AssertionError("%s has no case '%s'" % (path, name))


def run(args, **kwargs):
    done = checks.run(args, **kwargs)
    if done.returncode != 0:
        raise AssertionError("%s exited %d: %s" % (" ".join(args), done.returncode,
                                                   done.stderr.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def setUpModule():
    global ROOT
    ROOT = tempfile.mkdtemp(prefix="thalassor-deb-")
    for name, deb in PACKAGES.items():
        run(["dpkg-deb", "-x", deb, ROOT])
        ALONE[name] = tempfile.mkdtemp(prefix="thalassor-deb-%s-" % name)
        run(["dpkg-deb", "-x", deb, ALONE[name]])


def tearDownModule():
    shutil.rmtree(ROOT, True)
    for path in ALONE.values():
        shutil.rmtree(path, True)


def files_under(root):
    """Every file and symbolic link in a tree, relative to it."""
    found = set()
    for top, _, names in os.walk(root):
        found.update(os.path.relpath(os.path.join(top, n), root) for n in names)
    return found


def field(name, deb):
    return run(["dpkg-deb", "-f", deb, name]).strip()


def relation_clauses(relation):
    """A relation field as its clauses, each the set of its alternatives'
    package names, without versions."""
    clauses = []
    for clause in re.sub(r"\([^)]*\)", "", relation).split(","):
        names = {n.strip() for n in clause.split("|") if n.strip()}
        if names:
            clauses.append(names)
    return clauses


def package_names(relation):
    """The package names in a relation field, without versions."""
    return set().union(*relation_clauses(relation))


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
        for package in PACKAGES:
            with self.subTest(package=package):
                doc = os.path.join(ROOT, "usr/share/doc", package)
                self.assertEqual(sorted(os.listdir(doc)), ["changelog.gz", "copyright"])
                with open(os.path.join(doc, "copyright")) as f:
                    self.assertTrue(f.readline().startswith(
                        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        self.assertFalse(os.path.exists(os.path.join(ROOT, "usr/local")), "files in /usr/local")


class Split(unittest.TestCase):
    """Each package on its own: its files, and dependencies that are those
    of its own binaries."""

    def test_each_package_holds_its_own_files_and_none_of_the_others(self):
        holds = {GAME: GAME_FILES, TOOLS: TOOL_FILES, SAVER: SAVER_FILES}
        for package, files in holds.items():
            has = files_under(ALONE[package])
            with self.subTest(package=package):
                self.assertEqual([f for f in files if f not in has], [], "missing")
                for other in holds:
                    if other != package:
                        self.assertEqual(sorted(f for f in holds[other] if f in has), [],
                                         "files of %s" % other)
        for one, other in ((GAME, TOOLS), (GAME, SAVER), (TOOLS, SAVER)):
            shared = files_under(ALONE[one]) & files_under(ALONE[other])
            self.assertEqual(sorted(shared), [], "files in both %s and %s" % (one, other))

    def test_depends_names_exactly_the_packages_of_the_libraries_its_binaries_load(self):
        for package, deb in PACKAGES.items():
            depends = field("Depends", deb)
            named = package_names(depends)
            loaded = set()
            for binary in sorted(elf_files(ALONE[package])):
                path = os.path.join(ALONE[package], binary)
                dynamic = run(["readelf", "-d", path])
                # Where the loader finds each library, for the ones this binary names.
                found = dict(re.findall(r"^\s*(\S+) => (/\S+)", run(["ldd", path]), re.M))
                for soname in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic):
                    with self.subTest(package=package, binary=binary, library=soname):
                        self.assertIn(soname, found, "the loader does not find %s" % soname)
                        loaded.add(package_of(found[soname]))
                        self.assertIn(package_of(found[soname]), named, "Depends: %s" % depends)
            with self.subTest(package=package):
                self.assertTrue(loaded, "no binary of %s loads a library" % package)
                self.assertEqual([sorted(c) for c in relation_clauses(depends) if not c & loaded],
                                 [], "%s depends on packages none of its binaries loads" % package)

    def test_the_tools_recommend_the_game_whose_textures_they_draw_with(self):
        self.assertEqual(field("Package", PACKAGES[TOOLS]), TOOLS)
        self.assertEqual(package_names(field("Recommends", PACKAGES[TOOLS])), {GAME})
        self.assertNotIn(GAME, package_names(field("Depends", PACKAGES[TOOLS])))


class Screensaver(unittest.TestCase):
    """The hack where xscreensaver looks for it, with the game's textures."""

    def test_recommends_the_game_for_its_textures_and_suggests_xscreensaver(self):
        self.assertEqual(package_names(field("Recommends", PACKAGES[SAVER])), {GAME})
        self.assertEqual(package_names(field("Suggests", PACKAGES[SAVER])), {"xscreensaver"})

    def test_description_and_mate_entry_name_the_installed_hack(self):
        with open(os.path.join(ROOT, "usr/share/xscreensaver/config/thalassor.xml")) as f:
            config = f.read()
        self.assertRegex(config, r'<screensaver name="thalassor" [^>]*gl="yes"')
        self.assertIn('<command arg="--root"/>', config)
        with open(os.path.join(ROOT, "usr/share/applications/screensavers/thalassor.desktop")) as f:
            entry = f.read()
        self.assertIn("\nExec=/usr/libexec/xscreensaver/thalassor --root\n", entry)
        self.assertIn("\nCategories=Screensaver;\n", entry)

    def test_the_hack_names_the_packaged_textures_and_answers_without_a_display(self):
        hack = os.path.join(ROOT, "usr/libexec/xscreensaver/thalassor")
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        usage = run([hack, "--help"], env=env)
        self.assertIn("(default /usr/share/games/thalassor)", usage)
        self.assertIn('GL: "Thalassor" thalassor --root',
                      run(["man", "-l", os.path.join(ROOT, "usr/share/man/man6/"
                                                     "thalassor-screensaver.6.gz")],
                          env=dict(env, MANWIDTH="100")))


def elf_files(root):
    """The ELF files of a tree, relative to it."""
    found = []
    for path in files_under(root):
        full = os.path.join(root, path)
        if os.path.isfile(full) and not os.path.islink(full):
            with open(full, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    found.append(path)
    return found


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
        # A drive with every bubble, and the demo mode over 2700 ticks.
        for name in ("drive", "demo"):
            options = case_fields("tests/tools/trace/trace-cases.txt", name)
            with self.subTest(trace=name):
                run([sys.executable, os.path.join(SOURCE, "tests/tools/trace/trace_regression.py"),
                     self.tool("thalassor-trace"),
                     os.path.join(SOURCE, "tests/tools/trace/scripts/%s.txt" % name),
                     os.path.join(SOURCE, "tests/tools/trace/expected/%s.jsonl" % name)] + options)

    def test_render_tool_draws_the_golden_close_up_with_the_packaged_textures(self):
        # The textured close-up; without --textures (from a directory
        # without them) it finds the packaged ones by itself.
        ticks, kind, script = case_fields("tests/tools/render/cases.txt", "close-up")
        self.assertEqual(kind, "textured")
        images = os.path.join(SOURCE, "tests/tools/render/images")
        compare = self.tool("thalassor-compare")
        for textures in (["--textures", os.path.join(ROOT, "usr/share/games/thalassor")], []):
            with self.subTest(textures=textures):
                out = os.path.join(self.scratch, "close-up.png")
                done = checks.run([self.tool("thalassor-render"), "--ticks", ticks] + textures +
                                  ["--out", out, os.path.join(SOURCE, "tests/tools/render/scripts", script)],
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
    debs = [a for a in sys.argv[1:4] if a.endswith(".deb")]
    if len(debs) != 3:
        sys.stderr.write("usage: test_package.py GAME.deb TOOLS.deb SCREENSAVER.deb "
                         "[unittest options]\n")
        sys.exit(2)
    for deb in debs:
        deb = os.path.abspath(deb)
        PACKAGES[field("Package", deb)] = deb
    if sorted(PACKAGES) != sorted((GAME, TOOLS, SAVER)):
        sys.stderr.write("test_package.py: the packages are %s, not %s, %s and %s\n"
                         % (", ".join(sorted(PACKAGES)), GAME, TOOLS, SAVER))
        sys.exit(2)
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)

"""Checks of the installed files a desktop user meets, shared by the test of
a `cmake --install` tree and the test of the Debian package: the desktop
entry and the AppStream metadata under Debian's validators, the icons, the
manual pages (rendered without a warning, and holding their program's
--help text word for word), and the installed command that starts the
program in its data directory."""

import contextlib
import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

import harness  # noqa: E402

ICON_SIZES = (16, 32, 48, 64, 128, 256)
TOOLS = ("thalassor-trace", "thalassor-render", "thalassor-compare", "thalassor-textures")


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                          **kwargs)


# What an install from a build folder leaves there for its uninstall target:
# the manifests of the files and the record of the directories it made.
INSTALL_RECORDS = ("install_manifest*.txt", "install_made_dirs.txt")


def build_install_records():
    """The build folder's install records: {name: contents}."""
    build = os.environ["THALASSOR_BUILD_DIR"]
    records = {}
    for pattern in INSTALL_RECORDS:
        for path in glob.glob(os.path.join(build, pattern)):
            with open(path, "rb") as f:
                records[os.path.basename(path)] = f.read()
    return records


_keeping = []


@contextlib.contextmanager
def own_install_records():
    """Inside, installs from the build folder write their records and the
    uninstall target reads them as usual; afterwards the build folder's
    records are what they were, so that a test's install into a scratch tree
    never becomes what `uninstall` would remove. Nested, the outermost
    restores."""
    if _keeping:
        yield
        return
    build = os.environ["THALASSOR_BUILD_DIR"]
    saved = build_install_records()
    _keeping.append(True)
    try:
        yield
    finally:
        _keeping.pop()
        for name in build_install_records():
            os.remove(os.path.join(build, name))
        for name, data in saved.items():
            with open(os.path.join(build, name), "wb") as f:
                f.write(data)


def cmake_install(prefix, destdir=None, component=None):
    """`cmake --install` of the build in THALASSOR_BUILD_DIR (with
    CMAKE_COMMAND) to prefix, staged under destdir when given. The build's
    own install records are left as they were (own_install_records)."""
    with own_install_records():
        _cmake_install(prefix, destdir, component)


def _cmake_install(prefix, destdir, component):
    env = dict(os.environ)
    if destdir:
        env["DESTDIR"] = destdir
    args = [os.environ["CMAKE_COMMAND"], "--install", os.environ["THALASSOR_BUILD_DIR"]]
    if component:
        args += ["--component", component]
    done = subprocess.run(args + ["--prefix", prefix], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    if done.returncode != 0:
        raise AssertionError("cmake --install exited %d:\n%s" % (done.returncode, done.stdout.decode()))


def read_desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif "=" in line and group == "[Desktop Entry]":
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


def desktop_entry_problems(path):
    """What desktop-file-validate says; it says nothing of a sound entry."""
    done = run(["desktop-file-validate", path])
    said = (done.stdout + done.stderr).decode(errors="replace").strip()
    if done.returncode != 0 or said:
        return ["desktop-file-validate %s (status %d): %s" % (path, done.returncode, said)]
    return []


def metainfo_problems(path):
    """What appstreamcli validate says about anything, down to pedantic
    hints, besides its line of success."""
    done = run(["appstreamcli", "validate", "--no-net", "--pedantic", "--no-color", path])
    lines = [l for l in (done.stdout + done.stderr).decode(errors="replace").splitlines()
             if l.strip() and "Validation was successful." not in l]
    if done.returncode != 0 or lines:
        return ["appstreamcli validate %s (status %d): %s" % (path, done.returncode,
                                                             "\n".join(lines))]
    return []


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def icon_problems(share):
    """The hicolor icons at every size, each a PNG of its directory's size."""
    problems = []
    for size in ICON_SIZES:
        path = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps",
                            "thalassor.png")
        if not os.path.exists(path):
            problems.append("no icon %s" % path)
        elif png_size(path) != (size, size):
            problems.append("%s is %r, not %d x %d" % (path, png_size(path), size, size))
    return problems


def read_page(path):
    with open(path, "rb") as f:
        data = f.read()
    return gzip.decompress(data) if path.endswith(".gz") else data


def page_warnings(path):
    """Warnings of man and of groff's strictest check while rendering the
    page; a sound page gets none."""
    problems = []
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    done = run(["man", "--warnings", "-E", "UTF-8", "-l", path], env=env)
    if done.returncode != 0 or done.stderr:
        problems.append("man --warnings -l %s (status %d): %s" %
                        (path, done.returncode, done.stderr.decode(errors="replace")))
    done = run(["groff", "-ww", "-man", "-z"], input=read_page(path))
    if done.returncode != 0 or done.stderr:
        problems.append("groff -ww -man -z %s: %s" % (path, done.stderr.decode(errors="replace")))
    return problems


def page_words(path):
    """The page as plain ASCII words, on lines long enough that nothing is
    hyphenated."""
    done = run(["groff", "-man", "-Tascii", "-P-cbou", "-rLL=3000n"], input=read_page(path))
    if done.returncode != 0:
        raise AssertionError("groff cannot render %s: %s" % (path, done.stderr.decode()))
    return done.stdout.decode("ascii", errors="replace").split()


# Labels of the help text that a page shows as its section headings.
LABELS = {"Usage:": "SYNOPSIS", "or:": "SYNOPSIS", "Exit status:": "EXIT STATUS"}


def help_missing_from_page(help_text, page):
    """None when every line of the help text appears in the rendered page
    with its words in a row (a label such as "Exit status:" as the heading
    of its section); else what the page lacks."""
    words = page_words(page)
    text = " ".join(words)
    for line in help_text.splitlines():
        line = line.strip()
        for label, heading in LABELS.items():
            if line.startswith(label):
                if heading not in text:
                    return "the page %s has no section %s for %r" % (page, heading, line)
                line = line[len(label):]
        wanted = line.split()
        if wanted and not any(words[i:i + len(wanted)] == wanted
                              for i in range(len(words) - len(wanted) + 1)):
            return "the page %s lacks the help line %r" % (page, line)
    return None


def manual_page_problems(program, page):
    """A page that renders cleanly and holds the --help text of the program
    it documents."""
    problems = page_warnings(page)
    done = run([program, "--help"])
    if done.returncode != 0 or not done.stdout:
        return problems + ["%s --help exited %d" % (program, done.returncode)]
    missing = help_missing_from_page(done.stdout.decode(), page)
    if missing:
        problems.append(missing)
    return problems


class InstalledTree:
    """An installed tree, mixed into a unittest.TestCase that sets: root,
    the directory the tree is unpacked in ("" when it is where it says it
    is); prefix, the prefix its files name; program_dir, the directory of
    the installed command under the prefix; texture_dir, that of the
    program's texture files."""

    def on_disk(self, path):
        return self.root + path

    def share(self):
        return self.on_disk(self.prefix + "/share")

    def command(self):
        """The installed command, as its files name it."""
        return "%s/%s/thalassor" % (self.prefix, self.program_dir)

    def data_dir(self):
        return self.on_disk("%s/%s" % (self.prefix, self.texture_dir))


class InstalledFiles(InstalledTree):
    """Test cases for the installed files."""

    def test_desktop_entry_validates_and_runs_the_installed_command(self):
        path = os.path.join(self.share(), "applications", "thalassor.desktop")
        self.assertEqual(desktop_entry_problems(path), [])
        entry = read_desktop_entry(path)
        # The command finds the textures itself, and no working directory
        # of the entry's would take a relative THALASSOR_RECORD elsewhere.
        self.assertEqual(entry.get("Exec"), '"%s"' % self.command())
        self.assertTrue(os.access(self.on_disk(self.command()), os.X_OK))
        self.assertNotIn("Path", entry)
        for name in ("sand.raw", "surface.raw"):
            self.assertEqual(os.path.getsize(os.path.join(self.data_dir(), name)),
                             256 * 256 * 4, name)
        self.assertEqual(entry.get("Icon"), "thalassor")

    def test_icons_at_every_size(self):
        self.assertEqual(icon_problems(self.share()), [])

    def test_metainfo_validates_and_names_the_desktop_entry_and_the_program(self):
        folder = os.path.join(self.share(), "metainfo")
        names = os.listdir(folder)
        self.assertEqual(len(names), 1, names)
        path = os.path.join(folder, names[0])
        self.assertEqual(metainfo_problems(path), [])
        with open(path, encoding="utf-8") as f:
            text = f.read()
        component = re.search(r"<id>([^<]+)</id>", text)
        self.assertTrue(component, "no component id in %s" % path)
        self.assertEqual(names[0], component.group(1) + ".metainfo.xml")
        # No placeholder addresses: the project names only what it has.
        self.assertNotRegex(text, r"\bexample\.(org|com|net)\b|\borg\.example\.")
        launchable = re.search(r'<launchable type="desktop-id">([^<]+)</launchable>', text)
        self.assertTrue(launchable, "no desktop-id launchable in %s" % path)
        self.assertTrue(os.path.exists(os.path.join(self.share(), "applications",
                                                    launchable.group(1))), launchable.group(1))
        for binary in re.findall(r"<binary>([^<]+)</binary>", text):
            self.assertTrue(os.access(self.on_disk("%s/%s/%s" % (self.prefix, self.program_dir,
                                                                 binary)), os.X_OK), binary)

    def test_every_program_has_a_manual_page_that_holds_its_help(self):
        programs = [(self.command(), "6")]
        programs += [("%s/bin/%s" % (self.prefix, tool), "1") for tool in TOOLS]
        for program, section in programs:
            name = os.path.basename(program)
            folder = os.path.join(self.share(), "man", "man" + section)
            pages = [p for p in os.listdir(folder) if re.fullmatch(
                re.escape(name) + r"\." + section + r"(\.gz)?", p)]
            with self.subTest(program=name):
                self.assertEqual(len(pages), 1, "manual pages of %s in %s: %r" %
                                 (name, folder, os.listdir(folder)))
                self.assertEqual(manual_page_problems(self.on_disk(program),
                                                      os.path.join(folder, pages[0])), [])


def without_display():
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "THALASSOR_RECORD")}


class InstalledCommand(InstalledTree):
    """Test cases for the installed command: started from any directory,
    the program finds its textures, and a recording named relative to where
    the command was started lands there."""

    def scratch(self):
        path = tempfile.mkdtemp(prefix="thalassor-command-")
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def test_started_anywhere_runs_textured_and_records_where_it_was_started(self):
        scratch = self.scratch()
        start = os.path.join(scratch, "start")
        os.makedirs(os.path.join(start, "sub"))
        os.mkdir(os.path.join(scratch, "elsewhere"))
        absolute = os.path.join(scratch, "elsewhere", "absolute.txt")
        data_files = sorted(os.listdir(self.data_dir()))
        server = harness.XServer()
        self.addCleanup(server.stop)
        # (case, THALASSOR_RECORD, where the recording must be)
        cases = [("no recording", None, None),
                 ("relative", "sub/session.txt", os.path.join(start, "sub", "session.txt")),
                 ("relative, up and over", "../elsewhere/up.txt",
                  os.path.join(scratch, "elsewhere", "up.txt")),
                 ("absolute", absolute, absolute)]
        for case, record, lands in cases:
            with self.subTest(case):
                env = {"THALASSOR_RECORD": record} if record else {}
                program = harness.Program(server, textures=(), workdir=start, env=env,
                                          program=self.on_disk(self.command()),
                                          count_frames=False)
                try:
                    program.shown()
                    program.key("Escape")
                    status = program.wait_exit()
                    # Read before stop(), which removes the harness's files.
                    err, out = program.stderr(), program.stdout()
                finally:
                    program.stop()
                self.assertEqual(status, 0, err)
                self.assertEqual(out, harness.CONSOLE_OK)
                if lands:
                    with open(lands) as f:
                        self.assertEqual(f.readline(), "# thalassor recording 1\n", lands)
                self.assertEqual(sorted(os.listdir(self.data_dir())), data_files,
                                 "the data directory changed")

    def test_answers_version_itself_and_says_in_one_line_when_there_is_no_display(self):
        version = re.compile(r"thalassor [0-9][0-9A-Za-z.+~-]*\n")
        # (arguments, status, standard output, the one line on standard error)
        cases = [(["--version"], 0, version, None),
                 (["x", "--version"], 0, version, None),
                 # A help switch is the program's, wherever --version is.
                 (["--version", "-h"], 0, harness.USAGE, None),
                 ([], 1, "", "thalassor: no display to open the window on"),
                 (["-iconic"], 1, "", "thalassor: no display to open the window on")]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                done = run([self.on_disk(self.command())] + args, env=without_display(),
                           cwd=self.scratch())
                said = done.stderr.decode(errors="replace")
                self.assertEqual(done.returncode, status, said)
                if isinstance(out, str):
                    self.assertEqual(done.stdout.decode(), out)
                else:
                    self.assertRegex(done.stdout.decode(), out)
                    self.assertEqual(said, "")
                if err:
                    self.assertEqual(len(said.splitlines()), 1, said)
                    self.assertIn(err, said)

    def test_arguments_reach_the_program(self):
        done = run([self.on_disk(self.command()), "a b", "-help"], env=without_display(),
                   cwd=self.scratch())
        self.assertEqual((done.returncode, done.stdout.decode()), (0, harness.USAGE))

    def test_a_relative_recording_from_a_vanished_directory_is_left_out_with_a_line(self):
        # No display: the program stops at the windowing toolkit, after the
        # command has said what it did with the recording.
        gone = os.path.join(self.scratch(), "gone")
        os.mkdir(gone)
        env = dict(without_display(), THALASSOR_RECORD="session.txt")
        done = run(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2"', "sh", gone,
                    self.on_disk(self.command())], env=env)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("cannot record to session.txt; running without a recording",
                      done.stderr.decode(errors="replace"))

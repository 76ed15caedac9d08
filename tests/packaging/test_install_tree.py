"""The tree a `cmake --install` puts under a prefix: every installed tool
answers --version with the project's version (the program keeps its own
switches); the uninstall target takes away all that the install put in and
the directories it made, and nothing else, and says why when it cannot;
and a test's install leaves the build's own install records as they were.

Needs CMAKE_COMMAND, THALASSOR_BUILD_DIR and THALASSOR_VERSION (the
project's version, as CMake has it)."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import checks


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root)
                  for d, _, names in os.walk(root) for f in names)


def dirs_under(root):
    return sorted(os.path.relpath(os.path.join(d, n), root)
                  for d, dirs, _ in os.walk(root) for n in dirs)


def project_paths_under(root):
    """Files and directories of the project's name."""
    return sorted(os.path.relpath(os.path.join(d, n), root)
                  for d, dirs, names in os.walk(root) for n in dirs + names
                  if "thalassor" in n)


def as_ordinary_user():
    """The command prefix that runs a command without root's rights: none
    for an ordinary user, nobody's identity for root (None when it cannot
    be taken)."""
    if os.geteuid() != 0:
        return []
    drop = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
    try:
        if subprocess.run(drop + ["true"], timeout=30).returncode == 0:
            return drop
    except FileNotFoundError:
        pass
    return None


def uninstall(destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    return subprocess.run([os.environ["CMAKE_COMMAND"], "--build", os.environ["THALASSOR_BUILD_DIR"],
                           "--target", "uninstall"], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)


class InstallTree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="thalassor-install-tree-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def test_every_installed_tool_answers_version_with_the_projects(self):
        prefix = os.path.join(self.root, "prefix")
        checks.cmake_install(prefix)
        bin_dir = os.path.join(prefix, "bin")
        tools = sorted(n for n in os.listdir(bin_dir) if n != "thalassor")
        for tool in checks.TOOLS:
            self.assertIn(tool, tools)
        version = os.environ["THALASSOR_VERSION"]
        for tool in tools:
            with self.subTest(tool=tool):
                path = os.path.join(bin_dir, tool)
                done = checks.run([path, "--version"])
                self.assertEqual((done.returncode, done.stdout.decode(), done.stderr.decode()),
                                 (0, "%s %s\n" % (tool, version), ""))
                helped = checks.run([path, "--help"])
                self.assertIn("  --version", helped.stdout.decode(), "--help names --version")
        # The program's switches stay as they are: its other arguments are
        # ignored, so it has no --version to list.
        helped = checks.run([os.path.join(bin_dir, "thalassor"), "--help"])
        self.assertEqual(helped.returncode, 0)
        self.assertNotIn("--version", helped.stdout.decode())

    def test_an_install_leaves_the_builds_own_install_records_as_they_were(self):
        # Else `uninstall` would go by the last test's scratch tree, not by
        # the user's own install.
        before = checks.build_install_records()
        for component in (None, "program"):
            with self.subTest(component=component or "all"):
                checks.cmake_install(os.path.join(self.root, "prefix-%s" % component),
                                     component=component)
                self.assertEqual(checks.build_install_records(), before)

    def test_uninstall_takes_away_what_the_install_put_in_and_nothing_else(self):
        # (case, prefix, staging folder, empty folders there before, a file
        # another program puts in a folder the install made)
        cases = [("a prefix", "/prefix", None, [os.path.join("share", "metainfo")],
                  os.path.join("share", "applications", "other.desktop")),
                 ("a staged install", "/usr/local", "stage", [], None),
                 ("a prefix that is not there yet", "/new/prefix", None, [], None)]
        for name, prefix, stage, empty, added in cases:
            with self.subTest(install=name), checks.own_install_records():
                top = os.path.join(self.root, name.replace(" ", "-"))
                os.makedirs(top)
                destdir = os.path.join(top, stage) if stage else None
                files_root = os.path.join(destdir or top, prefix.lstrip("/"))
                install_prefix = prefix if stage else files_root
                # Files of other software in the directories the install
                # shares, where there is a prefix already.
                others = [os.path.join("bin", "other-tool"),
                          os.path.join("share", "man", "man1", "other-tool.1")]
                if "not there" in name:
                    others = []
                for other in others:
                    os.makedirs(os.path.dirname(os.path.join(files_root, other)), exist_ok=True)
                    with open(os.path.join(files_root, other), "w") as f:
                        f.write("not the project's\n")
                for folder in empty:
                    os.makedirs(os.path.join(files_root, folder))
                dirs_before = dirs_under(top)
                checks.cmake_install(install_prefix, destdir=destdir)
                self.assertIn(os.path.join("bin", "thalassor-trace"), files_under(files_root))
                if added:
                    others.append(added)
                    with open(os.path.join(files_root, added), "w") as f:
                        f.write("not the project's\n")

                done = uninstall(destdir)
                self.assertEqual(done.returncode, 0, done.stdout.decode())
                self.assertEqual(files_under(files_root), sorted(others), "files left")
                self.assertEqual(project_paths_under(top), [], "the project's paths left")
                kept = set(dirs_before)
                if added:
                    parts = os.path.relpath(os.path.join(files_root, added), top).split(os.sep)
                    kept.update(os.path.join(*parts[:n]) for n in range(1, len(parts)))
                self.assertEqual(dirs_under(top), sorted(kept),
                                 "folders the install made and left empty stay, or others went")

                again = uninstall(destdir)
                self.assertNotEqual(again.returncode, 0, "a second uninstall has nothing to go by")
                self.assertIn("Nothing to uninstall", again.stdout.decode())

    def test_uninstall_without_the_rights_says_why_and_what_to_do(self):
        drop = as_ordinary_user()
        if drop is None:
            self.skipTest("running as root, and cannot run as nobody here")
        # A manifest of its own, in a build folder of its own, for a file in
        # a folder the user may not change.
        build = os.path.join(self.root, "build")
        locked = os.path.join(self.root, "locked")
        os.makedirs(build)
        os.makedirs(locked)
        installed = os.path.join(locked, "thalassor-trace")
        with open(installed, "w") as f:
            f.write("installed\n")
        with open(os.path.join(build, "install_manifest.txt"), "w") as f:
            f.write(installed + "\n")
        script = os.path.join(build, "Uninstall.cmake")
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                 "packaging", "Uninstall.cmake"), script)
        for path in (self.root, build, script):
            os.chmod(path, 0o755 if os.path.isdir(path) else 0o644)
        os.chmod(build, 0o777)
        os.chmod(locked, 0o555)
        self.addCleanup(os.chmod, locked, 0o755)
        done = subprocess.run(drop + [os.environ["CMAKE_COMMAND"], "-DTHALASSOR_BUILD_DIR=" + build,
                                      "-P", script], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
        # CMake wraps its error messages.
        said = " ".join(done.stdout.decode(errors="replace").split())
        self.assertNotEqual(done.returncode, 0, said)
        self.assertTrue(os.path.exists(installed))
        self.assertIn("cannot remove %s: Permission denied" % installed, said)
        self.assertIn("Run the uninstall as a user who may change %s" % locked, said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

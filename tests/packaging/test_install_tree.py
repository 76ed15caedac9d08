"""The tree a `cmake --install` puts under a prefix: every installed tool
answers --version with the project's version (the program keeps its own
switches), and the uninstall target takes away all that the install put in,
and nothing else.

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


def project_paths_under(root):
    """Files and directories of the project's name."""
    return sorted(os.path.relpath(os.path.join(d, n), root)
                  for d, dirs, names in os.walk(root) for n in dirs + names
                  if n.startswith("thalassor") or n.startswith("org.example.thalassor"))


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

    def test_uninstall_takes_away_what_the_install_put_in_and_nothing_else(self):
        cases = [("a prefix", "/prefix", None), ("a staged install", "/usr/local", "stage")]
        for name, prefix, stage in cases:
            with self.subTest(install=name):
                top = os.path.join(self.root, name.replace(" ", "-"))
                destdir = os.path.join(top, stage) if stage else None
                files_root = os.path.join(destdir or top, prefix.lstrip("/"))
                install_prefix = prefix if stage else files_root
                # Files of other software in the directories the install shares.
                others = [os.path.join("bin", "other-tool"),
                          os.path.join("share", "man", "man1", "other-tool.1")]
                for other in others:
                    os.makedirs(os.path.dirname(os.path.join(files_root, other)), exist_ok=True)
                    with open(os.path.join(files_root, other), "w") as f:
                        f.write("not the project's\n")
                checks.cmake_install(install_prefix, destdir=destdir)
                self.assertIn(os.path.join("bin", "thalassor-trace"), files_under(files_root))

                done = uninstall(destdir)
                self.assertEqual(done.returncode, 0, done.stdout.decode())
                self.assertEqual(files_under(files_root), sorted(others), "files left")
                self.assertEqual(project_paths_under(top), [], "the project's paths left")

                again = uninstall(destdir)
                self.assertNotEqual(again.returncode, 0, "a second uninstall has nothing to go by")
                self.assertIn("Nothing to uninstall", again.stdout.decode())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

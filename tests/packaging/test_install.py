"""The installed program: `cmake --install` into a temporary prefix, then
the installed command started the way a user and its desktop entry start
it, under Xvfb.

Needs CMAKE_COMMAND, THALASSOR_BUILD_DIR and the variables of
test_program.py."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402

import checks  # noqa: E402


class Install(checks.InstalledCommand, unittest.TestCase):
    root = ""
    program_dir = "bin"
    texture_dir = "share/thalassor"

    @classmethod
    def setUpClass(cls):
        cls.scratch_root = tempfile.mkdtemp(prefix="thalassor-install-")
        cls.prefix = os.path.join(cls.scratch_root, "prefix")
        try:
            checks.cmake_install(cls.prefix, component="program")
        except AssertionError:
            shutil.rmtree(cls.scratch_root, True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch_root, True)

    def check_layout(self, files_root, prefix):
        for path in ("bin/thalassor", "libexec/thalassor/thalassor"):
            self.assertTrue(os.access(os.path.join(files_root, path), os.X_OK),
                            "%s is not an executable" % path)
        for name in ("sand.raw", "surface.raw"):
            texture = os.path.join(files_root, "share", "thalassor", name)
            self.assertEqual(os.path.getsize(texture), harness.TEXTURE_BYTES, texture)
        entry = checks.read_desktop_entry(os.path.join(files_root, "share", "applications",
                                                       "thalassor.desktop"))
        self.assertEqual(entry.get("Type"), "Application")
        self.assertEqual(entry.get("Exec"), '"%s/bin/thalassor"' % prefix)
        self.assertNotIn("Path", entry)

    def test_install_puts_the_command_the_program_and_the_textures_in_place(self):
        self.check_layout(self.prefix, self.prefix)

    def test_staged_install_names_the_final_prefix_and_its_command_runs_where_it_lies(self):
        staging = os.path.join(self.scratch(), "stage")
        checks.cmake_install("/opt/thalassor", destdir=staging, component="program")
        files = os.path.join(staging, "opt", "thalassor")
        self.check_layout(files, "/opt/thalassor")
        done = checks.run([os.path.join(files, "bin", "thalassor"), "-h"],
                          env=checks.without_display())
        self.assertEqual((done.returncode, done.stdout.decode()), (0, harness.USAGE))


class RunScript(unittest.TestCase):
    def test_without_a_display_says_so_in_one_line_and_fails(self):
        script = os.path.join(os.environ["THALASSOR_SOURCE_DIR"], "scripts", "run.sh")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        done = subprocess.run(["bash", script], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        lines = done.stderr.decode().splitlines()
        self.assertNotEqual(done.returncode, 0, "exit status without a display")
        self.assertEqual(len(lines), 1, "stderr: %r" % lines)
        self.assertIn("no display", lines[0])
        self.assertEqual(done.stdout, b"", "nothing is built or run")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

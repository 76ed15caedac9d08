"""The installed program: `cmake --install` into a temporary prefix, then
the program started the way its desktop entry says, under Xvfb.

Needs CMAKE_COMMAND, THALASSOR_BUILD_DIR and the variables of
test_program.py."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "package"))
from checks import cmake_install, read_desktop_entry  # noqa: E402


class Install(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="thalassor-install-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def check_layout(self, files_root, prefix):
        program = os.path.join(files_root, "bin", "thalassor")
        self.assertTrue(os.access(program, os.X_OK), "%s is not an executable" % program)
        for name in ("sand.raw", "surface.raw"):
            texture = os.path.join(files_root, "share", "thalassor", name)
            self.assertEqual(os.path.getsize(texture), harness.TEXTURE_BYTES, texture)
        entry = read_desktop_entry(os.path.join(files_root, "share", "applications",
                                                "thalassor.desktop"))
        self.assertEqual(entry.get("Type"), "Application")
        self.assertEqual(entry.get("Exec"), '"%s/bin/thalassor"' % prefix)
        self.assertEqual(entry.get("Path"), "%s/share/thalassor" % prefix)
        return entry

    def test_installed_program_starts_from_its_desktop_entry_with_both_textures(self):
        prefix = os.path.join(self.root, "prefix")
        cmake_install(prefix, component="program")
        entry = self.check_layout(prefix, prefix)
        server = harness.XServer()
        self.addCleanup(server.stop)
        status, out, err = harness.start_as_desktop_entry_and_quit(server, entry["Exec"].strip('"'),
                                                                   entry["Path"])
        self.assertEqual(status, 0, err)
        self.assertEqual(out, harness.CONSOLE_OK)

    def test_staged_install_names_the_final_prefix(self):
        staging = os.path.join(self.root, "stage")
        cmake_install("/opt/thalassor", destdir=staging, component="program")
        self.check_layout(os.path.join(staging, "opt", "thalassor"), "/opt/thalassor")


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

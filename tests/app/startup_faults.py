"""Faults at start-up on the real program in a real X window on Xvfb:
texture files that are oversized, unreadable or directories, a working
directory that cannot be read, and no display at all. Each start gives the
console lines promised and either runs (untextured where a load failed) and
quits with Esc and status 0, or ends at once with a message and no crash.

Missing, empty and short files are covered by the end-to-end console tests.

Run:  python3 startup_faults.py   (THALASSOR_PROGRAM, THALASSOR_TEXTURE_DIR)."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

import harness  # noqa: E402

NOBODY = 65534
OVERSIZED_BYTES = harness.TEXTURE_BYTES * 3 + 17


def console(sand, surface):
    return "Loading texture sand.raw...%s\nLoading texture surface.raw...%s\n" % (sand, surface)


def drop_root_prefix():
    """The command prefix that runs the program as an unprivileged user, []
    when not root, or None when root cannot be dropped here."""
    if os.geteuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    if setpriv is None:
        return None
    prefix = [setpriv, "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", "--"]
    probe = subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return prefix if probe.returncode == 0 else None


# Takes away every permission on the working directory it was started in,
# then starts the rest of its command line there. Only root may enter a
# directory it cannot search, so the mode changes once the process is in it.
LOCK_WORKDIR = ["sh", "-c", 'chmod 000 . && exec "$@"', "sh"]


def launch(server, workdir, prefix=(), env=None, lock_workdir=False):
    """The program in workdir, behind a command prefix (to drop root)."""
    run_env = {"MESA_SHADER_CACHE_DISABLE": "true"}  # nothing for nobody to write into
    run_env.update(env or {})
    command = (LOCK_WORKDIR if lock_workdir else []) + list(prefix) + [harness.program_path()]
    return harness.Program(server, args=command[1:], textures=(), env=run_env, workdir=workdir,
                           program=command[0], count_frames=server is not None)


def put(workdir, name, kind):
    """Puts a texture file of the given kind into workdir."""
    path = os.path.join(workdir, name)
    if kind == "good":
        shutil.copyfile(os.path.join(harness.texture_dir(), name), path)
    elif kind == "oversized":
        harness.write_texture(workdir, name, size=OVERSIZED_BYTES, value=200)
    elif kind == "unreadable":
        harness.write_texture(workdir, name)
        os.chmod(path, 0)
    elif kind == "directory":
        os.mkdir(path)
        harness.write_texture(path, "inside.raw")
    elif kind != "missing":
        raise ValueError(kind)


class StartupFaults(unittest.TestCase):
    # (sand kind, surface kind, sand result, surface result)
    TEXTURE_CASES = [
        ("oversized", "good", "OK", "OK"),
        ("good", "oversized", "OK", "OK"),
        ("directory", "good", "FAILURE!", "OK"),
        ("good", "directory", "OK", "FAILURE!"),
        ("directory", "directory", "FAILURE!", "FAILURE!"),
        ("unreadable", "good", "FAILURE!", "OK"),
        ("good", "unreadable", "OK", "FAILURE!"),
        ("unreadable", "oversized", "FAILURE!", "OK"),
    ]

    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)
        self.prefix = drop_root_prefix()

    def workdir(self):
        path = tempfile.mkdtemp(prefix="thalassor-faults-")
        os.chmod(path, 0o755)

        def remove():
            os.chmod(path, 0o755)
            shutil.rmtree(path, ignore_errors=True)
        self.addCleanup(remove)
        return path

    def run_and_quit(self, workdir, warnings=(), lock_workdir=False):
        program = launch(self.server, workdir, self.prefix, lock_workdir=lock_workdir)
        self.addCleanup(program.stop)
        program.shown()
        program.key("w", "Tab")
        program.key("Escape")
        status = program.wait_exit()
        self.assertEqual(status, 0, "exit status; stderr: " + program.stderr())
        self.assertEqual(harness.texture_warnings(program.stderr()), list(warnings))
        return program.stdout()

    def test_texture_files_that_cannot_be_used_fail_alone_and_the_program_runs(self):
        if self.prefix is None:
            self.skipTest("running as root and cannot drop to an unprivileged user "
                          "(no setpriv, or it is refused), so mode 000 stays readable")
        for sand, surface, sand_result, surface_result in self.TEXTURE_CASES:
            with self.subTest(sand=sand, surface=surface):
                workdir = self.workdir()
                put(workdir, "sand.raw", sand)
                put(workdir, "surface.raw", surface)
                # An oversized file loads, with one warning on standard error.
                warnings = ["thalassor: warning: texture file %s has %d bytes, expected %d; the "
                            "bytes beyond are not used" % (name, OVERSIZED_BYTES, harness.TEXTURE_BYTES)
                            for name, kind in (("sand.raw", sand), ("surface.raw", surface))
                            if kind == "oversized"]
                self.assertEqual(self.run_and_quit(workdir, warnings),
                                 console(sand_result, surface_result))

    def test_working_directory_that_cannot_be_read_fails_both_loads_and_runs(self):
        if self.prefix is None:
            self.skipTest("running as root and cannot drop to an unprivileged user, "
                          "so a mode 000 directory stays readable")
        workdir = self.workdir()
        put(workdir, "sand.raw", "good")
        put(workdir, "surface.raw", "good")
        self.assertEqual(self.run_and_quit(workdir, lock_workdir=True),
                         console("FAILURE!", "FAILURE!"))
        self.assertEqual(os.stat(workdir).st_mode & 0o777, 0, "the working directory was not locked")

    def test_no_display_ends_at_once_with_a_message_and_no_crash(self):
        workdir = self.workdir()
        put(workdir, "sand.raw", "good")
        put(workdir, "surface.raw", "good")
        # Empty is what an unset DISPLAY comes to; :9999 has no server behind it.
        for display in ("", ":9999"):
            with self.subTest(DISPLAY=display):
                program = launch(None, workdir, env={"DISPLAY": display})
                self.addCleanup(program.stop)
                status = program.wait_exit(timeout=30)
                self.assertGreater(status, 0, "without a display the program should end with a "
                                   "failure status, not a signal (%d); stderr: %s"
                                   % (status, program.stderr()))
                self.assertIn("display", program.stderr().lower())
                self.assertEqual(program.stdout(), "", "no texture is loaded without a window")


if __name__ == "__main__":
    unittest.main()

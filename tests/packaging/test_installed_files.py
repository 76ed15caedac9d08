"""The files `cmake --install` puts under a prefix for the desktop: the
desktop entry, icons, AppStream metadata and manual pages, checked by
Debian's validators, and each manual page against its program's --help.

Needs CMAKE_COMMAND and THALASSOR_BUILD_DIR."""

import os
import shutil
import sys
import tempfile
import unittest

import checks


class CMakeInstall(checks.InstalledFiles, unittest.TestCase):
    root = ""
    program_dir = "bin"
    texture_dir = "share/thalassor"

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="thalassor-install-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        try:
            checks.cmake_install(cls.prefix)
        except AssertionError:
            shutil.rmtree(cls.scratch, True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, True)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

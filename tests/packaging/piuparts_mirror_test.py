#!/usr/bin/env python3
"""scripts/piuparts_mirror.py on made-up apt lists: the entry holding the
release's own suite becomes the mirror (with its components and keyring),
the release's other suites extra repositories; other releases, other
archives' suites, source and disabled entries are left out, and a machine
without the release's suite is told so."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "piuparts_mirror.py")
ARCHIVE = "http://archive.example/debian"
SECURITY = "http://archive.example/debian-security"


def options(main_list, parts, release="bookworm"):
    with tempfile.TemporaryDirectory() as d:
        main_path = os.path.join(d, "sources.list")
        with open(main_path, "w") as f:
            f.write(main_list)
        parts_dir = os.path.join(d, "sources.list.d")
        os.mkdir(parts_dir)
        for name, text in parts.items():
            with open(os.path.join(parts_dir, name), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, release, main_path, parts_dir],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines(), done.stderr


class PiupartsMirror(unittest.TestCase):
    CASES = [
        ("deb822 stanzas: the release, its updates and its security suite",
         "", {"debian.sources":
              "Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\n"
              "Signed-By: /usr/share/keyrings/k.gpg\n\n"
              "Types: deb\nURIs: %s\nSuites: bookworm-security\nComponents: main\n"
              "Signed-By: /usr/share/keyrings/k.gpg\n" % (ARCHIVE, SECURITY)},
         ["--distribution=bookworm", "--mirror=%s main" % ARCHIVE,
          "--keyring=/usr/share/keyrings/k.gpg",
          "--extra-repo=deb %s bookworm-updates main" % ARCHIVE,
          "--extra-repo=deb %s bookworm-security main" % SECURITY]),
        ("an updates suite listed before the release's own",
         "deb %s bookworm-updates main contrib\ndeb %s bookworm main contrib\n"
         % (ARCHIVE, ARCHIVE), {},
         ["--distribution=bookworm", "--mirror=%s main contrib" % ARCHIVE,
          "--extra-repo=deb %s bookworm-updates main contrib" % ARCHIVE]),
        ("other releases, look-alike suites, source and disabled entries",
         "deb-src %s bookworm main\ndeb %s trixie main\n"
         "deb http://tools.example/apt tools-bookworm main\n" % (ARCHIVE, ARCHIVE),
         {"a.sources": "Types: deb\nURIs: http://off.example/debian\nSuites: bookworm\n"
                       "Components: main\nEnabled: no\n",
          "b.list": "deb %s bookworm main\n" % ARCHIVE,
          "c.list.disabled": "deb http://off.example/debian bookworm-backports main\n"},
         ["--distribution=bookworm", "--mirror=%s main" % ARCHIVE]),
        ("an inline keyring is not a file to name",
         "", {"d.sources": "Types: deb\nURIs: %s\nSuites: bookworm\nComponents: main\n"
                           "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n" % ARCHIVE},
         ["--distribution=bookworm", "--mirror=%s main" % ARCHIVE]),
    ]

    def test_options_name_the_machines_archive_for_its_release(self):
        for name, main_list, parts, want in self.CASES:
            with self.subTest(name):
                status, out, err = options(main_list, parts)
                self.assertEqual(status, 0, err)
                self.assertEqual(out, want)

    def test_a_machine_without_the_releases_suite_is_refused(self):
        for name, main_list in (("only updates", "deb %s bookworm-updates main\n" % ARCHIVE),
                                ("another release", "deb %s trixie main\n" % ARCHIVE),
                                ("no entries", "")):
            with self.subTest(name):
                status, out, err = options(main_list, {})
                self.assertEqual((status, out), (1, []))
                self.assertIn("no deb entry for the suite bookworm", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""scripts/apt_source_entries.py on made-up apt lists: the deb entries of
the archive asked for become deb-src entries with their other fields kept;
other archives, deb-src, disabled and commented entries, and files apt does
not read, are left out."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "apt_source_entries.py")
ARCHIVE = "http://archive.example/debian"


def entries(main_list, parts):
    """The script's output for a sources.list text and {name: text} parts."""
    with tempfile.TemporaryDirectory() as d:
        main_path = os.path.join(d, "sources.list")
        with open(main_path, "w") as f:
            f.write(main_list)
        parts_dir = os.path.join(d, "sources.list.d")
        os.mkdir(parts_dir)
        for name, text in parts.items():
            with open(os.path.join(parts_dir, name), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, ARCHIVE, main_path, parts_dir],
                              capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr


class SourceEntries(unittest.TestCase):
    CASES = [
        ("deb822 stanza",
         "", {"debian.sources": "Types: deb\nURIs: %s/\nSuites: bookworm bookworm-updates\n"
                                "Components: main\nSigned-By: /usr/share/keyrings/k.gpg\n" % ARCHIVE},
         "Types: deb-src\nURIs: %s/\nSuites: bookworm bookworm-updates\nComponents: main\n"
         "Signed-By: /usr/share/keyrings/k.gpg\n" % ARCHIVE),
        ("one-line entry with options, beside other archives",
         "# a comment\ndeb [arch=amd64 signed-by=/k.gpg] %s bookworm main contrib\n"
         "deb http://other.example/debian bookworm main\n" % ARCHIVE, {},
         "Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main contrib\nSigned-By: /k.gpg\n"
         % ARCHIVE),
        ("only the archive's deb entries, from files apt reads",
         "deb-src %s bookworm main\n" % ARCHIVE,
         {"a.sources": "Types: deb\nURIs: %s\nSuites: bookworm\nComponents: main\nEnabled: no\n"
                       % ARCHIVE,
          "b.list": "deb %s bookworm-updates main\n" % ARCHIVE,
          "c.list.disabled": "deb %s sid main\n" % ARCHIVE},
         "Types: deb-src\nURIs: %s\nSuites: bookworm-updates\nComponents: main\n" % ARCHIVE),
    ]

    def test_copies_the_archives_entries_as_source_entries(self):
        for name, main_list, parts, want in self.CASES:
            with self.subTest(name):
                status, out, err = entries(main_list, parts)
                self.assertEqual(status, 0, err)
                self.assertEqual(out, want)

    def test_says_so_when_the_lists_have_no_entry_for_the_archive(self):
        status, out, err = entries("deb http://other.example/debian bookworm main\n", {})
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        self.assertIn(ARCHIVE, err)


if __name__ == "__main__":
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""Every key the program binds is in the README's keys table, the one
source of the manual page's and the Windows README's keys: a key added to
app/key_bindings.h and left out of the table fails here, not in a user's
hands. A fixture with a binding the table lacks shows that the check bites.

    keys_documented_test.py SOURCE_DIR"""
import re
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1)).resolve()
HEADING = "Keys and mouse"
# What the table calls the keys that print no character (the arrows are
# special keys moved above the character codes).
NAMED = {8: "Backspace", 9: "Tab", 13: "Enter", 27: "Esc", 32: "space",
         164: "Left", 165: "Up", 166: "Right", 167: "Down"}
CONSTANT = re.compile(r"^constexpr unsigned char (k\w+) = ('(.)'|(\d+));", re.M)


def bound_keys(header):
    """(name, what the table must show) for each key constant."""
    keys = []
    for name, _, char, number in CONSTANT.findall(header.read_text(encoding="utf-8")):
        code = ord(char) if char else int(number)
        keys.append((name, NAMED.get(code, "`%s`" % chr(code))))
    return keys


def key_cells(readme):
    """The first cell of every row of the keys table."""
    text = readme.read_text(encoding="utf-8")
    section = text.split("## " + HEADING + "\n", 1)[1].split("\n## ", 1)[0]
    table = section.split("| Key |", 1)[1].split("\n\n", 1)[0]
    return [line.strip("|").split("|")[0] for line in table.splitlines()[2:] if line.startswith("|")]


def undocumented(header, readme):
    cells = key_cells(readme)
    words = [set(re.findall(r"`[^`]+`|\w+", cell)) for cell in cells]
    return [name for name, shown in bound_keys(header) if not any(shown in w for w in words)]


class KeysDocumented(unittest.TestCase):
    def test_every_bound_key_has_a_row(self):
        header = SOURCE / "app" / "key_bindings.h"
        self.assertGreater(len(bound_keys(header)), 20, "the key constants are read")
        self.assertEqual(undocumented(header, SOURCE / "README.md"), [])

    def test_a_key_left_out_of_the_table_is_named(self):
        with tempfile.TemporaryDirectory() as tmp:
            header = Path(tmp) / "key_bindings.h"
            header.write_text("namespace keys {\n"
                              "constexpr unsigned char kEsc = 27;\n"
                              "constexpr unsigned char kQuit = '0';\n"
                              "constexpr unsigned char kBrake = 'b';\n"
                              "constexpr unsigned char kLeftArrow = 164;\n"
                              "constexpr unsigned char kHome = 168;\n"
                              "}\n", encoding="utf-8")
            readme = Path(tmp) / "README.md"
            readme.write_text("## Keys and mouse\n\n| Key | Action |\n|---|---|\n"
                              "| Esc, `0` | quit |\n| Left / Right arrow | turn |\n\n"
                              "Not a row: `b`.\n", encoding="utf-8")
            self.assertEqual(undocumented(header, readme), ["kBrake", "kHome"])

if __name__ == "__main__":
    unittest.main()

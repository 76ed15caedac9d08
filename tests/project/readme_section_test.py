#!/usr/bin/env python3
"""The README's keys section reaches the Windows README.txt whole, and the
converters refuse what they cannot show.

- README.txt made from the real template and README holds every key and
  mouse row of the README's section, the version, Windows line ends and no
  placeholder.
- A section with markup the converters do not know (a link, bold, an HTML
  tag, an unbalanced `, a code block, a table without its separator or with
  a short row) is refused in both forms with status 2 and its line number,
  as are a missing section and a template placeholder nobody fills.

    readme_section_test.py SOURCE_DIR"""
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1)).resolve()
SECTION = SOURCE / "packaging" / "readme_section.py"
WINDOWS = SOURCE / "packaging" / "windows_readme.py"
HEADING = "Keys and mouse"


def run(*args):
    return subprocess.run([sys.executable, *map(str, args)], capture_output=True, text=True,
                          timeout=60)


def section_rows(readme):
    """The cells of every table body row of the README's keys section."""
    text = readme.read_text(encoding="utf-8")
    lines = text.split("## " + HEADING + "\n", 1)[1].split("\n## ", 1)[0].splitlines()
    separator = [bool(re.fullmatch(r"\|[\s|:-]+\|?", line)) for line in lines] + [False]
    return [[cell.strip().replace("`", "") for cell in line.strip().strip("|").split("|")]
            for i, line in enumerate(lines)
            if line.startswith("|") and not separator[i] and not separator[i + 1]]


class WindowsReadme(unittest.TestCase):
    def test_every_row_of_the_keys_section_is_in_readme_txt(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = Path(tmp) / "README.txt"
            r = run(WINDOWS, SOURCE / "packaging" / "windows-readme.txt", SOURCE / "README.md", "9.8.7", out)
            self.assertEqual(r.returncode, 0, r.stderr)
            data = out.read_bytes()
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "every line ends in CR LF")
        text = data.decode()
        self.assertIn("9.8.7", text)
        self.assertNotRegex(text, r"@[A-Z][A-Za-z ]*@")
        flat = " ".join(text.split())
        rows = section_rows(SOURCE / "README.md")
        self.assertTrue(rows, "the README has a keys table")
        for row in rows:
            for cell in row:
                with self.subTest(cell=cell):
                    self.assertIn(" ".join(cell.split()), flat)


BAD_SECTIONS = [
    ("a link", "| Key | Action |\n|---|---|\n| `1` | see [there](x.md) |\n", 7),
    ("bold", "Fine.\n\nPress **hard**.\n", 7),
    ("an HTML tag", "One<br>two\n", 5),
    ("an unbalanced quote", "The `w key.\n", 5),
    ("a code block", "    thalassor\n", 5),
    ("a fenced block", "```\nx\n```\n", 5),
    ("a table without its separator", "| Key | Action |\n| `1` | orbit |\n", 5),
    ("a short row", "| Key | Action |\n|---|---|\n| `1` |\n", 7),
]


class Refusals(unittest.TestCase):
    def write(self, tmp, body):
        readme = Path(tmp) / "README.md"
        readme.write_text("# T\n\n## %s\n\n%s\n## Next\n" % (HEADING, body), encoding="utf-8")
        return readme

    def test_unknown_markup_is_refused_with_its_line(self):
        for what, body, line in BAD_SECTIONS:
            for form in ("man", "text"):
                with self.subTest(what=what, form=form), tempfile.TemporaryDirectory() as tmp:
                    out = Path(tmp) / "out"
                    r = run(SECTION, form, self.write(tmp, body), HEADING, out)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn("README.md:%d:" % line, r.stderr)
                    self.assertFalse(out.exists(), "no output from a refused section")

    def test_a_missing_section_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            r = run(SECTION, "text", self.write(tmp, "Fine.\n"), "Keys", Path(tmp) / "out")
            self.assertEqual(r.returncode, 2)
            self.assertIn("no section '## Keys'", r.stderr)

    def test_a_placeholder_nobody_fills_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            template = Path(tmp) / "readme.txt"
            template.write_text("Thalassor @VERSION@\n@SECTION %s@\nBy @AUTHOR@\n" % HEADING)
            out = Path(tmp) / "README.txt"
            r = run(WINDOWS, template, self.write(tmp, "Fine.\n"), "1.0", out)
            self.assertEqual(r.returncode, 2)
            self.assertIn("@AUTHOR@", r.stderr)
            self.assertFalse(out.exists())


if __name__ == "__main__":
    unittest.main()

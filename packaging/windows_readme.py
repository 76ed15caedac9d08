#!/usr/bin/env python3
"""Writes the Windows zip's README.txt from its template: @VERSION@ becomes
the version, a line @SECTION Heading@ the README's section of that heading
as plain text (so the keys are written once, for the manual page and this
file alike), and every line ends in CR LF for Notepad.

    windows_readme.py TEMPLATE README.md VERSION OUT"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_section  # noqa: E402


def fail(message):
    sys.stderr.write("windows_readme.py: %s\n" % message)
    sys.exit(2)


def main(argv):
    if any(a in ("-h", "--help") for a in argv[1:]):
        print(__doc__.strip())
        return 0
    if len(argv) != 5:
        fail("usage: windows_readme.py TEMPLATE README.md VERSION OUT")
    template, readme, version, out_path = argv[1:]
    out = []
    with open(template, encoding="utf-8") as f:
        for line in f.read().splitlines():
            section = re.fullmatch(r"@SECTION (.+)@", line)
            if section:
                out += readme_section.text_section(readme, section.group(1)).splitlines()
            else:
                out.append(line.replace("@VERSION@", version))
    left = [line for line in out if re.search(r"@[A-Z][A-Za-z ]*@", line)]
    if left:
        fail("%s: a placeholder this script does not know: %r" % (template, left[0]))
    with open(out_path, "w", encoding="utf-8", newline="") as f:
        f.write("".join(line + "\r\n" for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

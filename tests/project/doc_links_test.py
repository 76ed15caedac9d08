#!/usr/bin/env python3
"""Every relative link and picture of the README, docs/ and scripts/README.md
points at a file of the tree, and every #anchor at a heading of its page, as
the code host names headings (lower case, punctuation dropped, spaces as
hyphens). Facts move between these pages; a link left pointing where a
section used to be fails here.

    doc_links_test.py SOURCE_DIR"""
import re
import sys
from pathlib import Path

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")


def slug(heading):
    text = heading.strip().lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(page):
    found, fenced = set(), False
    for line in page.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and re.match(r"#{1,6} ", line):
            found.add(slug(line.lstrip("#")))
    return found


def problems(source):
    pages = [source / "README.md", source / "scripts" / "README.md"]
    pages += sorted((source / "docs").glob("**/*.md"))
    found = []
    for page in pages:
        fenced = False
        for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
            if line.startswith("```"):
                fenced = not fenced
            if fenced:
                continue
            for target in LINK.findall(line):
                if re.match(r"[a-z]+:", target):
                    continue
                where = "%s:%d" % (page.relative_to(source), number)
                path, _, anchor = target.partition("#")
                linked = (page.parent / path).resolve() if path else page
                if not linked.exists():
                    found.append("%s: %s names no file" % (where, target))
                elif anchor and anchor not in anchors(linked):
                    found.append("%s: %s has no heading '#%s'" % (where, path or page.name, anchor))
    return found


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 2:
        print("doc_links_test.py: needs the source directory (try --help)", file=sys.stderr)
        return 2
    found = problems(Path(sys.argv[1]).resolve())
    for problem in found:
        print("FAIL:", problem)
    if not found:
        print("every link of the README and docs/ resolves")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

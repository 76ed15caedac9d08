"""Turns one section of the README (a "## Heading" and what follows it up to
the next heading of that level) into a section of a manual page, in the
include format of help_to_man.py, so a page can carry that text without a
second copy of it.

    readme_section_to_man.py README.md HEADING OUT

Understands what the README's sections use: paragraphs, tables (the first
column becomes the tag of an indented paragraph, each further column a line
headed by its column title), bullet lists, ### sub-headings and `code`
spans. Anything else is refused with its line number, so the page never
shows markup it did not understand."""

import re
import sys


def fail(message):
    sys.stderr.write("readme_section_to_man.py: %s\n" % message)
    sys.exit(2)


def section_lines(path, heading):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = None
    for number, line in enumerate(lines):
        if line.rstrip() == "## " + heading:
            start = number + 1
            break
    if start is None:
        fail("%s has no section '## %s'" % (path, heading))
    section = []
    for number in range(start, len(lines)):
        if re.match(r"#{1,2} ", lines[number]):
            break
        section.append((number + 1, lines[number]))
    return section


def inline(text, where):
    """Markdown inline text as roff: `code` in bold, with its minus signs."""
    if "**" in text or "](" in text or "<" in text:
        fail("%s: markup this converter does not know: %r" % (where, text))
    out = []
    for i, piece in enumerate(text.split("`")):
        piece = piece.replace("\\", "\\e")
        if i % 2 == 1:
            out.append("\\fB" + piece.replace("-", "\\-") + "\\fR")
        else:
            out.append(piece)
    if text.count("`") % 2:
        fail("%s: unbalanced ` in %r" % (where, text))
    return "".join(out)


def text_line(roff):
    # A line that starts with a dot or a quote would be read as a request.
    return "\\&" + roff if roff[:1] in (".", "'") else roff


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def convert(blocks, path):
    out = []
    for block in blocks:
        first_number, first = block[0]
        where = "%s:%d" % (path, first_number)
        if first.startswith("|"):
            header = cells(first)
            if len(block) < 2 or not re.fullmatch(r"\|?[\s:|-]+\|?", block[1][1]):
                fail("%s: a table needs a header row and a separator row" % where)
            # Wide enough for most tags, so that a short one and its text
            # do not run together.
            widest = max(len(cells(row)[0].replace("`", "")) for _, row in block[2:])
            indent = ".TP %d" % min(widest + 2, 20)
            for number, row in block[2:]:
                values = cells(row)
                if len(values) != len(header):
                    fail("%s:%d: %d cells where the header has %d" %
                         (path, number, len(values), len(header)))
                row_where = "%s:%d" % (path, number)
                out.append(indent)
                out.append(text_line(inline(values[0], row_where)))
                if len(header) == 2:
                    out.append(text_line(inline(values[1], row_where)))
                else:
                    for title, value in zip(header[1:], values[1:]):
                        out.append(text_line("\\fI%s:\\fR %s" % (inline(title, row_where),
                                                                 inline(value, row_where))))
                        out.append(".br")
                    out.pop()
        elif first.startswith("### "):
            out.append(".SS " + inline(first[4:], where))
        elif first.startswith("- "):
            for number, line in block:
                if line.startswith("- "):
                    out.append(".IP \\(bu 2")
                    line = line[2:]
                out.append(text_line(inline(line.strip(), "%s:%d" % (path, number))))
        elif first.startswith("    ") or first.startswith("```"):
            fail("%s: code blocks are not converted" % where)
        else:
            out.append(".PP")
            for number, line in block:
                out.append(text_line(inline(line.strip(), "%s:%d" % (path, number))))
    return out


def main(argv):
    if len(argv) != 4:
        fail("usage: readme_section_to_man.py README.md HEADING OUT")
    path, heading, out_path = argv[1:]
    blocks, block = [], []
    for number, line in section_lines(path, heading):
        if line.strip():
            block.append((number, line))
        elif block:
            blocks.append(block)
            block = []
    if block:
        blocks.append(block)
    if not blocks:
        fail("%s: the section '## %s' is empty" % (path, heading))
    roff = convert(blocks, path)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("[%s]\n" % heading.upper())
        f.write("\n".join(roff) + "\n")


if __name__ == "__main__":
    main(sys.argv)

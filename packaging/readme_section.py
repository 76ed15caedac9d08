"""Turns one section of the README (a "## Heading" and what follows it up to
the next heading of that level) into a section of a manual page, in the
include format of help_to_man.py, or into plain text for a README.txt, so
the page and the Windows README carry that text without a second copy of it.

    readme_section.py man|text README.md HEADING OUT

Understands what the README's sections use: paragraphs, tables (the first
column becomes the tag of an indented paragraph, each further column a line
headed by its column title), bullet lists, ### sub-headings and `code`
spans. Anything else is refused with its line number, so neither output
shows markup it did not understand."""

import re
import sys
import textwrap

WIDTH = 72  # plain text: what Notepad shows without scrolling


def fail(message):
    sys.stderr.write("readme_section.py: %s\n" % message)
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


def check_inline(text, where):
    if "**" in text or "](" in text or "<" in text:
        fail("%s: markup this converter does not know: %r" % (where, text))
    if text.count("`") % 2:
        fail("%s: unbalanced ` in %r" % (where, text))


def inline(text, where):
    """Markdown inline text as roff: `code` in bold, with its minus signs."""
    check_inline(text, where)
    out = []
    for i, piece in enumerate(text.split("`")):
        piece = piece.replace("\\", "\\e")
        if i % 2 == 1:
            out.append("\\fB" + piece.replace("-", "\\-") + "\\fR")
        else:
            out.append(piece)
    return "".join(out)


def text_line(roff):
    # A line that starts with a dot or a quote would be read as a request.
    return "\\&" + roff if roff[:1] in (".", "'") else roff


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def check_table(block, where):
    if len(block) < 2 or not re.fullmatch(r"\|?[\s:|-]+\|?", block[1][1]):
        fail("%s: a table needs a header row and a separator row" % where)


def check_row(values, header, path, number):
    if len(values) != len(header):
        fail("%s:%d: %d cells where the header has %d" % (path, number, len(values), len(header)))


def convert(blocks, path):
    out = []
    for block in blocks:
        first_number, first = block[0]
        where = "%s:%d" % (path, first_number)
        if first.startswith("|"):
            header = cells(first)
            check_table(block, where)
            # Wide enough for most tags, so that a short one and its text
            # do not run together.
            widest = max(len(cells(row)[0].replace("`", "")) for _, row in block[2:])
            indent = ".TP %d" % min(widest + 2, 20)
            for number, row in block[2:]:
                values = cells(row)
                check_row(values, header, path, number)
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


def plain(text, where):
    """Markdown inline text as plain text: `code` loses its quotes."""
    check_inline(text, where)
    return text.replace("`", "")


def wrapped(text, indent, hang=None):
    return textwrap.wrap(text, WIDTH, initial_indent=indent,
                         subsequent_indent=indent if hang is None else hang,
                         break_long_words=False, break_on_hyphens=False)


def convert_text(blocks, path):
    """The blocks as plain text: a two-column table as the key and its
    meaning side by side, a wider one as a tag with a line per column."""
    out = []
    for block in blocks:
        first_number, first = block[0]
        where = "%s:%d" % (path, first_number)
        if first.startswith("|"):
            header = cells(first)
            check_table(block, where)
            rows = []
            for number, row in block[2:]:
                values = cells(row)
                check_row(values, header, path, number)
                rows.append([plain(v, "%s:%d" % (path, number)) for v in values])
            widest = max(len(row[0]) for row in rows)
            for row in rows:
                if len(header) == 2 and widest + 6 <= WIDTH // 2:
                    tag = "    " + row[0].ljust(widest + 2)
                    out += wrapped(tag + row[1], "", hang=" " * len(tag))
                else:
                    out += wrapped(row[0], "    ")
                    for title, value in zip(header[1:], row[1:]):
                        out += wrapped("%s: %s" % (plain(title, where), value), " " * 8,
                                       hang=" " * 10)
        elif first.startswith("### "):
            title = plain(first[4:], where)
            out += [title, "-" * len(title)]
        elif first.startswith("- "):
            items = []
            for number, line in block:
                text = plain(line.strip(), "%s:%d" % (path, number))
                if line.startswith("- "):
                    items.append(text[2:])
                else:
                    items[-1] += " " + text
            for item in items:
                out += wrapped(item, "  - ", hang="    ")
        elif first.startswith("    ") or first.startswith("```"):
            fail("%s: code blocks are not converted" % where)
        else:
            out += wrapped(" ".join(plain(line.strip(), "%s:%d" % (path, number))
                                    for number, line in block), "")
        out.append("")
    return out[:-1]


def section_blocks(path, heading):
    """The section's blocks: runs of lines between blank lines."""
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
    return blocks


def man_section(path, heading):
    return "[%s]\n" % heading.upper() + "\n".join(convert(section_blocks(path, heading), path)) + "\n"


def text_section(path, heading):
    return ("%s\n%s\n" % (heading, "-" * len(heading)) +
            "\n".join(convert_text(section_blocks(path, heading), path)) + "\n")


def main(argv):
    if len(argv) != 5 or argv[1] not in ("man", "text"):
        fail("usage: readme_section.py man|text README.md HEADING OUT")
    form, path, heading, out_path = argv[1:]
    text = (man_section if form == "man" else text_section)(path, heading)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)

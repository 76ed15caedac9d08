"""Writes a program's manual page from its own --help output, so the page's
usage, options and exit status are always the program's.

    help_to_man.py --section N --version V --output PAGE [--include FILE]...
                   [--page NAME] PROGRAM

--page: the page's name, where it is not the program's (the screensaver's
command is thalassor, its page thalassor-screensaver).

The help text is read as the project's programs write it: a "Usage:" line
(with indented continuation lines), then paragraphs separated by blank
lines. A line indented by two spaces is an item, "TERM  TEXT", and a line
indented further continues the item above it. Items whose terms start with
"-" make the OPTIONS section; other items (events, files) stay where they
are in the DESCRIPTION; a paragraph that starts with "Exit status:" makes
the EXIT STATUS section.

An include file adds what a --help text does not hold. Lines before its
first "[SECTION]" line are comments; [NAME] holds the one-line summary, and
the roff text of any other section is added after what the help text gave
that section, or makes a section of its own.

The date on the page is SOURCE_DATE_EPOCH's when it is set, so that a
package build is reproducible."""

import datetime
import os
import re
import subprocess
import sys

# Sections in the order a manual page has them; others go after OPTIONS.
HEAD = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS"]
TAIL = ["EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"]
MANUALS = {"1": "User Commands", "6": "Games"}


def fail(message):
    sys.stderr.write("help_to_man.py: %s\n" % message)
    sys.exit(2)


def escape(text):
    """Plain text as roff: backslashes and minus signs escaped."""
    return text.replace("\\", "\\e").replace("-", "\\-")


def text_line(roff):
    # A line that starts with a dot or a quote would be read as a request.
    return "\\&" + roff if roff[:1] in (".", "'") else roff


def is_metavariable(word):
    return re.fullmatch(r"[A-Z][A-Z0-9_.]*(\.\.\.)?", word) is not None


def format_term(term, option):
    """An item's term: option names and words in bold, the values they
    take (upper-case words, or every word after an option's name) in
    italics."""
    out = []
    for i, word in enumerate(term.split(" ")):
        if not word:
            continue
        core = word.rstrip(",")
        tail = word[len(core):]
        italic = (option and i > 0 and not core.startswith("-")) or is_metavariable(core)
        out.append("\\f%s%s\\fR%s" % ("I" if italic else "B", escape(core), tail))
    return " ".join(out)


def format_usage(words, program):
    """The synopsis: the program's name in bold, options in bold, the values
    they take in italics, brackets plain."""
    out = ["\\fB%s\\fR" % escape(program)]
    for word in words:
        pieces = re.split(r"([\[\]|])", word)
        formatted = ""
        for piece in pieces:
            if not piece or piece in "[]|":
                formatted += piece
            elif piece.startswith("-") or piece.startswith("/"):
                formatted += "\\fB%s\\fR" % escape(piece)
            else:
                formatted += "\\fI%s\\fR" % escape(piece)
        out.append(formatted)
    return " ".join(out)


def parse_help(text, program):
    """The help text as (the words of each form of the usage, description
    roff, options roff, exit status roff)."""
    lines = text.rstrip("\n").split("\n")
    if not lines or not lines[0].startswith("Usage:"):
        fail("%s --help does not start with 'Usage:'" % program)
    # One synopsis line per form of the command: an indented line that
    # names the program again (or starts with "or:") begins another form,
    # any other continues the one before.
    forms = [lines[0][len("Usage:"):].split()]
    i = 1
    while i < len(lines) and lines[i].startswith(" ") and lines[i].strip():
        words = lines[i].split()
        if words[0] == "or:":
            words = words[1:]
        if words and words[0] == program:
            forms.append(words)
        else:
            forms[-1] += words
        i += 1
    # A usage line may or may not start with the program's name.
    forms = [form[1:] if form and form[0] == program else form for form in forms]

    blocks, block = [], []
    for line in lines[i:]:
        if line.strip():
            block.append(line)
        elif block:
            blocks.append(block)
            block = []
    if block:
        blocks.append(block)

    description, options, exit_status = [], [], []
    for block in blocks:
        # Runs of paragraph lines and of items, in order.
        runs = []
        for line in block:
            item = re.match(r"  (\S(?:.*?\S)?)(?:\s{2,}(\S.*))?$", line)
            if line.startswith("   ") and runs:
                kind, content = runs[-1]
                if kind == "items":
                    content[-1][1].append(line.strip())
                else:
                    content.append(line.strip())
            elif item and not line.startswith("   "):
                if not runs or runs[-1][0] != "items":
                    runs.append(("items", []))
                runs[-1][1].append((item.group(1), [item.group(2)] if item.group(2) else []))
            elif not line.startswith(" "):
                if not runs or runs[-1][0] != "text":
                    runs.append(("text", []))
                runs[-1][1].append(line.strip())
            else:
                # Indented by one space, or deeper with nothing above it:
                # shown as text, so that nothing of the help is lost.
                if not runs or runs[-1][0] != "text":
                    runs.append(("text", []))
                runs[-1][1].append(line.strip())
        for kind, content in runs:
            if kind == "text":
                paragraph = " ".join(content)
                if paragraph.startswith("Exit status:"):
                    exit_status += [".PP", text_line(escape(paragraph[len("Exit status:"):].strip()))]
                else:
                    description += [".PP", text_line(escape(paragraph))]
            else:
                option_list = all(term.startswith("-") for term, _ in content)
                target = options if option_list else description
                for term, texts in content:
                    target += [".TP", text_line(format_term(term, option_list)),
                               text_line(escape(" ".join(texts)))]
    return forms, description, options, exit_status


def read_include(path):
    """The sections of an include file, in order, as (name, roff lines)."""
    sections = []
    with open(path, encoding="utf-8") as f:
        for line in f.read().rstrip("\n").split("\n"):
            heading = re.fullmatch(r"\[([A-Z][A-Z ]*)\]", line.strip())
            if heading:
                sections.append((heading.group(1), []))
            elif sections:
                sections[-1][1].append(line)
    if not sections:
        fail("%s has no [SECTION] line" % path)
    return [(name, [l for l in body if l.strip()]) for name, body in sections]


def page_date():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        moment = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    else:
        moment = datetime.datetime.now(datetime.timezone.utc)
    return moment.strftime("%Y-%m-%d")


def main(argv):
    args = {"--include": []}
    i = 1
    while i < len(argv) - 1 and argv[i].startswith("--"):
        if argv[i] == "--include":
            args["--include"].append(argv[i + 1])
        else:
            args[argv[i]] = argv[i + 1]
        i += 2
    if i != len(argv) - 1 or not all(k in args for k in ("--section", "--version", "--output")):
        fail("usage: help_to_man.py --section N --version V --output PAGE "
             "[--include FILE]... [--page NAME] PROGRAM")
    executable = argv[i]
    program = os.path.basename(executable)
    section = args["--section"]
    page = args.get("--page", program)

    done = subprocess.run([executable, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0 or not done.stdout:
        fail("%s --help exited %d with %d bytes: %s" % (executable, done.returncode,
                                                        len(done.stdout), done.stderr.decode()))
    forms, description, options, exit_status = parse_help(done.stdout.decode(), program)

    synopsis = []
    for form in forms:
        synopsis += [".br", text_line(format_usage(form, program))]
    sections = {"SYNOPSIS": synopsis[1:],
                "DESCRIPTION": description, "OPTIONS": options, "EXIT STATUS": exit_status}
    order = []
    summary = None
    for path in args["--include"]:
        for name, body in read_include(path):
            if name == "NAME":
                summary = " ".join(body).strip()
                continue
            sections.setdefault(name, [])
            sections[name] = sections[name] + body
            if name not in HEAD and name not in TAIL and name not in order:
                order.append(name)
    if not summary:
        fail("no [NAME] summary for %s in the include files" % program)
    sections["NAME"] = ["%s \\- %s" % (escape(page), summary)]

    out = ['.\\" The manual page of %s, made from its --help output by help_to_man.py.' % program,
           '.TH %s %s %s "Thalassor %s" "%s"' % (escape(page.upper()), section, page_date(),
                                                  args["--version"],
                                                  MANUALS.get(section, "Thalassor"))]
    for name in HEAD + order + TAIL:
        body = sections.get(name)
        if not body:
            continue
        out.append('.SH "%s"' % name if " " in name else ".SH " + name)
        # The first paragraph of a section needs no paragraph break.
        out += body[1:] if body[0] == ".PP" else body
    with open(args["--output"], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv)

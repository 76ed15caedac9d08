#!/usr/bin/env python3
"""Each case list has one home: the recorded traces' cases only in
tests/tools/trace/trace-cases.txt (NAME OPTIONS), the golden pictures' only in
tests/tools/render/cases.txt (NAME TICKS TEXTURES SCRIPT). Whatever runs or
regenerates them reads the list; a second copy would drift from it.

    case_lists_test.py SOURCE_DIR

A file spells out a case when one of its lines holds the case's name (or
a file named after it) together with the case's values in order: a trace
case's options, a golden case's ticks and then its textures or its
script. A file other than the list that spells out two or more cases of
one list holds a second copy of it (a single case, as a test that draws
one picture takes it, is a use). Then the same check on small trees with
planted copies, in the forms they have taken, so it is known to catch them.
"""
import os
import re
import sys
import tempfile

from check_run import arguments, report

TRACE_LIST = "tests/tools/trace/trace-cases.txt"
GOLDEN_LIST = "tests/tools/render/cases.txt"
# Build output, packages and the repository's own files are not sources.
SKIPPED_DIRS = ("build", "dist", ".git")
TOKEN = re.compile(r"[A-Za-z0-9_.+-]+")


def read_cases(path):
    """{name: [its words after the name]} of a case list."""
    cases = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                cases[fields[0]] = fields[1:]
    return cases


def patterns(trace, golden):
    """(list, name, [token sequences that spell the case out], whether
    options may stand between the values)."""
    out = []
    for name, options in trace.items():
        out.append((TRACE_LIST, name, [options], False))
    for name, (ticks, textures, script) in golden.items():
        out.append((GOLDEN_LIST, name, [[ticks, textures], [ticks, script]], True))
    return out


def holds_in_order(tokens, wanted):
    """Whether wanted appears in tokens, in order, nothing between."""
    n = len(wanted)
    return any(tokens[i:i + n] == wanted for i in range(len(tokens) - n + 1))


def spelled_cases(text, cases):
    """{list: {names of its cases the text spells out}}."""
    found = {}
    for line in text.splitlines():
        if not any(name in line for _, name, _, _ in cases):
            continue
        tokens = TOKEN.findall(line)
        values = [token for token in tokens if not token.startswith("-")]
        for home, name, sequences, between in cases:
            named = any(token == name or token.startswith(name + ".") for token in tokens)
            # A golden case's values may be the arguments of options
            # (--ticks 350 --textures ...); a trace case's are the options.
            words = values if between else tokens
            if named and any(holds_in_order(words, s) for s in sequences):
                found.setdefault(home, set()).add(name)
    return found


def second_homes(source):
    """['FILE: repeats LIST (cases ...)'] for the tree at source."""
    cases = patterns(read_cases(os.path.join(source, TRACE_LIST)),
                     read_cases(os.path.join(source, GOLDEN_LIST)))
    said = []
    for folder, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if not d.startswith(SKIPPED_DIRS))
        for name in sorted(files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, source).replace(os.sep, "/")
            if relative in (TRACE_LIST, GOLDEN_LIST):
                continue
            try:
                with open(path, encoding="utf-8") as f:
                    text = f.read()
            except (UnicodeDecodeError, OSError):
                continue  # pictures, textures and other bytes
            for home, names in sorted(spelled_cases(text, cases).items()):
                if len(names) >= 2:
                    said.append("%s: repeats %s (cases %s); read the list instead"
                                % (relative, home, ", ".join(sorted(names))))
    return said


# Lists of made-up cases, so that this file spells out none of the real ones.
TRACE_CASES = """# cases
calm     --terrain --ticks 160 --every 16
cruise   --bubbles --ticks 30 --every 3
exit     --ticks 7
"""
GOLDEN_CASES = """# pictures
start   0   textured    calm.txt
cruise  35  textured    cruise.txt
bare    35  untextured  cruise.txt
near    6   textured    near.txt
"""

# (what, a file planted in a tree with the lists above, whether it repeats one)
PLANTED = [
    ("a script that runs every trace case",
     '"$tool" --terrain --ticks 160 --every 16 "$dir/scripts/calm.txt" > "$dir/expected/calm.jsonl"\n'
     '"$tool" --bubbles --ticks 30 --every 3 "$dir/scripts/cruise.txt" > "$dir/expected/cruise.jsonl"\n',
     True),
    ("a CMake list of the trace cases",
     "trace_regression(calm --terrain --ticks 160 --every 16)\ntrace_regression(exit --ticks 7)\n", True),
    ("a Python table of two trace cases",
     'for name, options in (("cruise", ["--bubbles", "--ticks", "30", "--every", "3"]),\n'
     '                      ("exit", ["--ticks", "7"])):\n', True),
    ("a C++ table of the golden cases",
     '{"start", 0, "textured", "calm.txt"},\n{"near", 6, "textured", "near.txt"},\n', True),
    ("golden cases as command lines",
     "render --ticks 35 --textures untextured --out bare.png cruise.txt\n"
     "render --ticks 6 --textures textured --out near.png near.txt\n", True),
    ("one golden case, as a test that draws it",
     '# near, 6 ticks, textured\nrender("--ticks", "6", "near.txt")\n', False),
    ("one trace case and the names of others",
     "thalassor-trace --ticks 7 exit.txt\nThe traces: calm, cruise and exit.\n", False),
    ("options that are no case's",
     "calm --terrain --ticks 160 --every 1\ncruise --ticks 30 --every 3\n", False),
]


def planted_problems():
    problems = []
    for what, text, repeats in PLANTED:
        with tempfile.TemporaryDirectory() as tree:
            for path, content in ((TRACE_LIST, TRACE_CASES), (GOLDEN_LIST, GOLDEN_CASES),
                                  ("scripts/planted.txt", text), ("build/copy.txt", text)):
                os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                with open(os.path.join(tree, path), "w") as f:
                    f.write(content)
            said = second_homes(tree)
            want = 1 if repeats else 0
            if len(said) != want or (said and not said[0].startswith("scripts/planted.txt")):
                problems.append("planted %s: said %s" % (what, said))
    return problems


def main():
    args = arguments(__doc__, "case_lists_test.py: needs the source folder", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    failures = second_homes(sys.argv[1]) + planted_problems()
    return report(failures, "each case list has one home")


if __name__ == "__main__":
    sys.exit(main())

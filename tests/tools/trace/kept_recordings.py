#!/usr/bin/env python3
"""The recordings kept in the sources, as SOURCE_DIR/tests/tools/trace/
kept-recordings.txt lists them.

    kept_recordings.py check   TRACE_TOOL SOURCE_DIR
    kept_recordings.py restamp TRACE_TOOL SOURCE_DIR

`check` fails when a file of SOURCE_DIR that starts with the recording
header (outside fuzz/grown/, the fuzzer's own inputs) is not on the list (or a listed one is missing or no recording),
when a "verify" recording does not verify (thalassor-trace --verify), and
when a "cut" recording is not the first BYTES bytes of its FROM.
`restamp` rewrites the hash of every '# state TICK HASH' line of the
"verify" recordings with the state the current code replays for TICK, and
leaves every other line as it is; cuts it anew for the "cut" ones; then
checks them as `check` does."""

import os
import shlex
import subprocess
import sys

HEADER = b"# thalassor recording"
LIST = os.path.join("tests", "tools", "trace", "kept-recordings.txt")
HOWS = {"verify": 2, "as-is": 2, "cut": 4}  # the fields of a line of each
# Build output, packages and the repository's own files are not sources.
SKIPPED_DIRS = ("build", "dist", ".git")
# What long fuzz runs grew (scripts/fuzz.sh --runs): inputs the fuzzer made,
# rewritten by each run, whose checkpoints say whatever it chose.
FUZZ_GROWN = os.path.join("fuzz", "grown")

# The command a tool of another platform's build runs through (Wine).
LAUNCHER = shlex.split(os.environ.get("THALASSOR_LAUNCHER", ""))


def read_list(source):
    """[(how, relative path, [FROM, BYTES] of a cut)], or exits naming the
    bad line."""
    path = os.path.join(source, LIST)
    kept = []
    with open(path) as f:
        for number, line in enumerate(f, start=1):
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if fields[0] not in HOWS or len(fields) != HOWS[fields[0]] or (
                    fields[0] == "cut" and not fields[3].isdigit()):
                sys.exit("%s:%d: want 'verify PATH', 'as-is PATH' or 'cut PATH FROM BYTES', not %r"
                         % (path, number, line.rstrip("\n")))
            kept.append((fields[0], fields[1], fields[2:]))
    return kept


def recordings_in(source):
    """Every file under source that starts with the recording header."""
    found = []
    for folder, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if not d.startswith(SKIPPED_DIRS) and
                         os.path.relpath(os.path.join(folder, d), source) != FUZZ_GROWN)
        for name in sorted(files):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                if f.read(len(HEADER)) == HEADER:
                    found.append(os.path.relpath(path, source).replace(os.sep, "/"))
    return found


def fnv1a64(data):
    hash_ = 0xcbf29ce484222325
    for byte in data:
        hash_ = ((hash_ ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return hash_


def read(source, path):
    with open(os.path.join(source, path), "rb") as f:
        return f.read()


def run_tool(tool, args):
    return subprocess.run([*LAUNCHER, tool, *args], capture_output=True, timeout=600)


def ticks_of(lines):
    """The ticks the recording ran: its '# ticks N' line, else (a program
    that was killed) the last tick any line names, as --verify takes it."""
    last = 0
    for line in lines:
        fields = line.split()
        if fields[:2] == [b"#", b"ticks"] and len(fields) == 3:
            return int(fields[2])
        if fields[:2] == [b"#", b"state"] and len(fields) == 4:
            last = max(last, int(fields[2]))
        elif fields and fields[0].isdigit():
            last = max(last, int(fields[0]))
    return last


def restamped(tool, path):
    """The recording's bytes with every checkpoint's hash replayed anew."""
    with open(path, "rb") as f:
        lines = f.read().splitlines(keepends=True)
    ticks = ticks_of(lines)
    done = run_tool(tool, ["--bubbles", "--every", "50", "--ticks", str(ticks), path])
    if done.returncode != 0:
        sys.exit("%s: thalassor-trace exited %d: %s"
                 % (path, done.returncode, done.stderr.decode(errors="replace").strip()))
    # The hash is of the line --bubbles prints, without its line end.
    states = {}
    for line in done.stdout.splitlines():
        tick = int(line[len(b'{"tick": '):].split(b",", 1)[0])
        states[tick] = fnv1a64(line)
    out = []
    for number, line in enumerate(lines, start=1):
        fields = line.split()
        if fields[:2] == [b"#", b"state"] and len(fields) == 4:
            tick = int(fields[2])
            if tick not in states:
                sys.exit("%s:%d: the replay never reaches tick %d of this checkpoint"
                         % (path, number, tick))
            end = line[len(line.rstrip(b"\r\n")):]
            line = b"# state %d %016x" % (tick, states[tick]) + end
        out.append(line)
    return b"".join(out)


def problems(tool, source):
    """What is wrong with the kept recordings, one text each."""
    kept = read_list(source)
    listed = {path for _, path, _ in kept}
    found = recordings_in(source)
    said = ["%s: a recording that kept-recordings.txt does not list (as verify or as-is)" % path
            for path in found if path not in listed]
    said += ["%s: listed in kept-recordings.txt, but no recording is there" % path
             for path in sorted(listed - set(found))]
    for how, path, (origin, size) in ((h, p, c or [None, 0]) for h, p, c in kept):
        if how == "cut" and path in found:
            if read(source, path) != read(source, origin)[:int(size)]:
                said.append("%s: not the first %s bytes of %s (scripts/update.sh recordings cuts it anew)"
                            % (path, size, origin))
            continue
        if how != "verify" or path not in found:
            continue
        done = run_tool(tool, ["--verify", os.path.join(source, path)])
        report = (done.stdout + done.stderr).decode(errors="replace").strip()
        if done.returncode != 0:
            said.append("%s: does not verify (exit %d): %s" % (path, done.returncode, report))
        else:
            print("%s: %s" % (path, report))
    return said


def main(argv):
    if any(a in ("-h", "--help") for a in argv[1:]):
        print(__doc__.strip())
        return 0
    if len(argv) != 4 or argv[1] not in ("check", "restamp"):
        print("kept_recordings.py: want check|restamp TRACE_TOOL SOURCE_DIR (try --help)",
              file=sys.stderr)
        return 2
    command, tool, source = argv[1:]
    if command == "restamp":
        # The cuts after what they are cut from.
        for how, path, cut in sorted(read_list(source), key=lambda k: k[0] == "cut"):
            if how == "as-is":
                continue
            full = os.path.join(source, path)
            text = read(source, cut[0])[:int(cut[1])] if how == "cut" else restamped(tool, full)
            with open(full, "rb") as f:
                changed = f.read() != text
            if changed:
                with open(full, "wb") as f:
                    f.write(text)
            print("%s: %s" % (path, "restamped" if changed else "already up to date"))
    said = problems(tool, source)
    for line in said:
        print("FAIL:", line)
    return 1 if said else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

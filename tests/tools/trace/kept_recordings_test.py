#!/usr/bin/env python3
"""kept_recordings.py on small source trees made here: a stale checkpoint,
a recording the list leaves out, a listed file that is gone, and an "as-is"
recording with made-up hashes, a "cut" recording that is no longer the start
of its recording; then that restamping a stale recording makes it verify
again with only its checkpoint lines changed, and cuts its cut anew.

    kept_recordings_test.py TRACE_TOOL SOURCE_DIR

The recording in the trees is SOURCE_DIR's fuzz seed recording_session.txt.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "kept_recordings.py")
SEED = "fuzz/corpus/replay/recording_session.txt"
EDGES = "fuzz/corpus/replay/recording_edges.txt"


def stale(text):
    """The recording with its first checkpoint's hash changed."""
    lines = text.splitlines(keepends=True)
    first = next(i for i, line in enumerate(lines) if line.startswith("# state "))
    tick, hash_ = lines[first].split()[2:]
    lines[first] = "# state %s %016x\n" % (tick, int(hash_, 16) ^ 1)
    return "".join(lines)


# (what, files of the tree, list lines, check's status, what its output holds)
def cases(seed, edges):
    return [
        ("the recording verifies", {"r.txt": seed}, ["verify r.txt"], 0, "verified 6 checkpoints"),
        ("a stale checkpoint", {"r.txt": stale(seed)}, ["verify r.txt"], 1,
         "r.txt: does not verify (exit 1): state differs at tick 50"),
        ("a recording the list leaves out", {"r.txt": seed, "sub/other.txt": seed},
         ["verify r.txt"], 1, "sub/other.txt: a recording that kept-recordings.txt does not list"),
        ("a listed recording that is gone", {"r.txt": seed}, ["verify r.txt", "verify gone.txt"], 1,
         "gone.txt: listed in kept-recordings.txt, but no recording is there"),
        ("a listed file that is no recording", {"r.txt": seed, "plain.txt": "0 keyboard 119\n"},
         ["verify r.txt", "verify plain.txt"], 1, "plain.txt: listed in kept-recordings.txt"),
        ("made-up hashes kept as they are", {"e.txt": edges}, ["as-is e.txt"], 0, ""),
        ("made-up hashes to verify", {"e.txt": edges}, ["verify e.txt"], 1, "e.txt: does not verify"),
        ("build output is not searched", {"r.txt": seed, "build-x/copy.txt": seed},
         ["verify r.txt"], 0, ""),
        ("a bad list line", {"r.txt": seed}, ["check r.txt"], 1, "want 'verify PATH', 'as-is PATH'"),
        ("a cut without its size", {"r.txt": seed, "c.txt": seed[:300]}, ["verify r.txt", "cut c.txt r.txt"],
         1, "or 'cut PATH FROM BYTES'"),
        ("a cut of its recording", {"r.txt": seed, "c.txt": seed[:300]},
         ["verify r.txt", "cut c.txt r.txt 300"], 0, ""),
        ("a cut its recording has left", {"r.txt": seed, "c.txt": stale(seed)[:300]},
         ["verify r.txt", "cut c.txt r.txt 300"], 1, "c.txt: not the first 300 bytes of r.txt"),
    ]


def make_tree(root, files, list_lines):
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    os.makedirs(os.path.join(root, "tests", "tools", "trace"), exist_ok=True)
    with open(os.path.join(root, "tests", "tools", "trace", "kept-recordings.txt"), "w") as f:
        f.write("# a list for the test\n" + "".join(line + "\n" for line in list_lines))


def run(command, tool, root):
    done = subprocess.run([sys.executable, SCRIPT, command, tool, root], capture_output=True,
                          text=True, timeout=600)
    return done.returncode, done.stdout + done.stderr


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 3:
        print("kept_recordings_test.py: needs the trace tool and the sources (try --help)",
              file=sys.stderr)
        return 2
    tool, source = sys.argv[1:]
    with open(os.path.join(source, SEED)) as f:
        seed = f.read()
    with open(os.path.join(source, EDGES)) as f:
        edges = f.read()
    failures = []
    for what, files, list_lines, want_status, want_text in cases(seed, edges):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files, list_lines)
            status, said = run("check", tool, root)
            if status != want_status or want_text not in said:
                failures.append("%s: check exit %d, said %r; want exit %d and %r"
                                % (what, status, said, want_status, want_text))

    # Restamping: the stale recording verifies again, byte for byte the seed
    # (only the checkpoint line was off), and an "as-is" one is untouched.
    with tempfile.TemporaryDirectory() as root:
        # The cut is listed first: it is still cut from the restamped one.
        make_tree(root, {"r.txt": stale(seed), "e.txt": edges, "c.txt": stale(seed)[:300]},
                  ["cut c.txt r.txt 300", "verify r.txt", "as-is e.txt"])
        status, said = run("restamp", tool, root)
        with open(os.path.join(root, "r.txt")) as f:
            mended = f.read()
        with open(os.path.join(root, "e.txt")) as f:
            kept = f.read()
        if status != 0 or "r.txt: restamped" not in said:
            failures.append("restamp: exit %d, said %r" % (status, said))
        if mended != seed:
            failures.append("restamp: the stale recording is not the seed again")
        if kept != edges:
            failures.append("restamp: the as-is recording changed")
        with open(os.path.join(root, "c.txt")) as f:
            if f.read() != seed[:300]:
                failures.append("restamp: the cut is not the restamped recording's start")
        status, said = run("restamp", tool, root)
        if status != 0 or "r.txt: already up to date" not in said:
            failures.append("restamp again: exit %d, said %r" % (status, said))

    for failure in failures:
        print("FAIL:", failure)
    print("%d failed" % len(failures) if failures else "all cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

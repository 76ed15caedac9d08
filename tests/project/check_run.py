"""What the project's checks share: their command line and their report.

    from check_run import arguments, report

    args = arguments(__doc__, "x_test.py: needs the source folder", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    ...
    return report(failures, "all cases passed")
"""
import os
import sys
from pathlib import Path


def arguments(doc, wanted, fits):
    """The arguments after the check's name, or the status to end with: 0
    after the help (doc) for -h or --help, 2 after saying what is wanted
    when fits(arguments) is false."""
    args = sys.argv[1:]
    if any(a in ("-h", "--help") for a in args):
        print(doc.strip())
        return 0
    if not fits(args):
        print(wanted + " (try --help)", file=sys.stderr)
        return 2
    return args


def report(failures, passed):
    """Prints each failure and a last line (passed when there are none);
    the status: 1 when anything failed."""
    for failure in failures:
        print("FAIL:", failure)
    print("%d failed" % len(failures) if failures else passed)
    return 1 if failures else 0


def path_without(folder, fakes, left_out):
    """Makes folder a PATH of its own: links to the fakes (a folder) and to
    every program on PATH, but none named in left_out, so that a script
    finds the fakes and the system's programs and not, say, sudo. Returns
    the folder, as a string."""
    folder = Path(folder)
    folder.mkdir()
    for fake in Path(fakes).iterdir():
        if fake.name not in left_out:
            (folder / fake.name).symlink_to(fake)
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            target = Path(directory) / name
            if name not in left_out and not (folder / name).exists() and os.access(target, os.X_OK):
                (folder / name).symlink_to(target)
    return str(folder)

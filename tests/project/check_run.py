"""What the project's checks share: their command line and their report.

    from check_run import arguments, report

    args = arguments(__doc__, "x_test.py: needs the source folder", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    ...
    return report(failures, "all cases passed")
"""
import sys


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

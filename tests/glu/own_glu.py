#!/usr/bin/env python3
"""Fails unless PROGRAM defines each GLU entry point NAME itself, so that its
recorded GL calls are those of the project's GLU and not the system's.

    own_glu.py PROGRAM NAME...
"""
import subprocess
import sys


def defined_symbols(program):
    listing = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True)
    if listing.returncode != 0:
        sys.exit("nm %s failed: %s" % (program, listing.stderr.strip()))
    return {fields[-1] for fields in (line.split() for line in listing.stdout.splitlines())
            if len(fields) >= 3 and fields[-2] in ("T", "t")}


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    program, names = argv[1], argv[2:]
    missing = [name for name in names if name not in defined_symbols(program)]
    if missing:
        print("%s leaves to the system's GLU: %s" % (program, ", ".join(missing)))
        return 1
    print("%s defines %s" % (program, ", ".join(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

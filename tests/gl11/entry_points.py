#!/usr/bin/env python3
"""Fails unless the layer defines every OpenGL 1.1 entry point its header
declares, and PROGRAM takes no gl* function from a shared library nor needs
a GL library (libGL, libOpenGL, libGLESv2, libGLX): its GL is the layer's
alone, and ES 2 comes only through EGL.

    entry_points.py GL_H LIBRARY PROGRAM
"""
import re
import subprocess
import sys

DECLARATION = re.compile(r"^[A-Za-z][\w *]*?\b(gl[A-Z]\w*)\(", re.M)
GL_LIBRARIES = re.compile(r"lib(GL|OpenGL|GLESv2|GLX)\.so")


def symbols(path, *options):
    listing = subprocess.run(["nm", *options, path], capture_output=True, text=True)
    if listing.returncode != 0:
        sys.exit("nm %s failed: %s" % (path, listing.stderr.strip()))
    return [line.split() for line in listing.stdout.splitlines()]


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    header, library, program = argv[1:]
    problems = []
    declared = sorted(set(DECLARATION.findall(open(header).read())))
    if not declared:
        problems.append("%s declares no gl* function" % header)
    defined = {f[-1] for f in symbols(library, "--defined-only") if len(f) >= 3 and f[-2] == "T"}
    problems += ["%s is declared but not defined by %s" % (name, library)
                 for name in declared if name not in defined]
    undefined = {f[-1] for f in symbols(program, "-D", "--undefined-only")}
    problems += ["%s takes %s from a shared library" % (program, name)
                 for name in sorted(undefined) if re.match(r"gl[A-Z]", name)]
    needed = subprocess.run(["readelf", "-d", program], capture_output=True, text=True).stdout
    problems += ["%s needs %s" % (program, m.group(0)) for m in GL_LIBRARIES.finditer(needed)]
    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print("%d entry points declared and defined; %s uses no other GL" % (len(declared), program))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

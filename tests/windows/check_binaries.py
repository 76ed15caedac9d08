#!/usr/bin/env python3
"""Checks the Windows programs' import tables and subsystems with objdump:
every DLL they import is one of Windows' own (the C++ runtime and freeglut
are linked in), the program and the screensaver (a TOOL argument ending in
.scr) are windowed programs (no console window of their own on a
double-click) and the tools are console programs.

Usage: check_binaries.py OBJDUMP PROGRAM TOOL..."""
import re
import subprocess
import sys

# DLLs every Windows system has.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll",
               "opengl32.dll", "glu32.dll", "winmm.dll", "shell32.dll", "ole32.dll"}
WINDOWS_GUI, WINDOWS_CUI = 2, 3


def headers(objdump, path):
    done = subprocess.run([objdump, "-p", path], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("%s -p %s exited %d: %s" % (objdump, path, done.returncode, done.stderr))
    text = done.stdout
    dlls = [name.lower() for name in re.findall(r"DLL Name: (\S+)", text)]
    subsystem = re.search(r"^Subsystem\s+([0-9a-fA-F]+)", text, re.M)
    return dlls, int(subsystem.group(1), 16) if subsystem else None, text


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    objdump, program, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    # The screensaver is the program in a window of its own.
    programs = [program] + [p for p in rest if p.endswith(".scr")]
    tools = [t for t in rest if t not in programs]
    failures = []
    program_texts = {}
    for path, want in [(p, WINDOWS_GUI) for p in programs] + [(t, WINDOWS_CUI) for t in tools]:
        dlls, subsystem, text = headers(objdump, path)
        if path in programs:
            program_texts[path] = text
        if not dlls:
            failures.append("%s: no imports found in objdump's output" % path)
        foreign = sorted(set(dlls) - SYSTEM_DLLS)
        if foreign:
            failures.append("%s imports DLLs that Windows does not have: %s" % (path, ", ".join(foreign)))
        if subsystem != want:
            failures.append("%s: subsystem %s, want %d (%s)" % (
                path, subsystem, want, "windowed" if want == WINDOWS_GUI else "console"))
        print("%s: %s; subsystem %s" % (path, ", ".join(dlls), subsystem))
    # The program's clock is the multimedia timer.
    for path, program_text in program_texts.items():
        for function in ("timeGetTime", "timeBeginPeriod", "timeEndPeriod"):
            if not re.search(r"\b%s\b" % function, program_text):
                failures.append("%s does not import %s" % (path, function))
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

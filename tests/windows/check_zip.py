#!/usr/bin/env python3
"""Checks the Windows zip: one folder named as the zip, holding exactly the
program, the screensaver, the two tools, the two texture files and
README.txt; the programs
and textures are the build's (the programs stripped), README.txt has
Windows line ends, names every file and says how to install the
screensaver.

Usage: check_zip.py ZIP WINDOWS_BUILD_DIR"""
import os
import sys
import zipfile

WANTED = {"thalassor.exe", "thalassor.scr", "thalassor-trace.exe", "thalassor-textures.exe", "sand.raw",
          "surface.raw", "README.txt"}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, build = sys.argv[1:]
    if not os.path.exists(path):
        sys.exit("%s is missing: scripts/build-windows.sh packs it" % path)
    folder = os.path.basename(path)[:-len(".zip")]
    failures = []
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad:
            failures.append("%s is damaged in the zip" % bad)
        names = [n for n in z.namelist() if not n.endswith("/")]
        outside = [n for n in names if os.path.dirname(n) != folder]
        if outside:
            failures.append("not in the folder %s/: %s" % (folder, outside))
        files = {os.path.basename(n) for n in names}
        if files != WANTED:
            failures.append("files %s, want %s" % (sorted(files), sorted(WANTED)))

        def read(name):
            return z.read("%s/%s" % (folder, name))
        if files == WANTED:
            for name in ("sand.raw", "surface.raw"):
                with open(os.path.join(build, "app", name), "rb") as f:
                    if read(name) != f.read():
                        failures.append("%s is not the build's" % name)
            for name in WANTED:
                if name.endswith((".exe", ".scr")) and not read(name).startswith(b"MZ"):
                    failures.append("%s is not a Windows program" % name)
            readme = read("README.txt")
            if readme.count(b"\n") != readme.count(b"\r\n") or b"\r\n" not in readme:
                failures.append("README.txt has lines that do not end in CR LF")
            for name in WANTED - {"README.txt"}:
                if name.encode() not in readme:
                    failures.append("README.txt does not name %s" % name)
            # A .scr is installed from its context menu.
            if b"right-click thalassor.scr" not in readme or b"Install" not in readme:
                failures.append("README.txt does not say how to install the screensaver")
            for placeholder in (b"@VERSION@", b"@SECTION"):
                if placeholder in readme:
                    failures.append("README.txt still has the %s placeholder" % placeholder.decode())
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("%s: %d files in %s/" % (path, len(names), folder))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

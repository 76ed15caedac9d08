#!/usr/bin/env python3
"""Builds the Windows zip twice from the same sources, each time from
nothing into a build folder of its own (scripts/build-windows.sh), and
compares the two zips byte for byte; each program in them carries the
sources' date in its header, not the time it was linked.

    reproducible_zip.py BUILD_WINDOWS_SCRIPT SCRATCH_DIR

SCRATCH_DIR is emptied first and removed at the end.
"""
import os
import shutil
import struct
import subprocess
import sys
import zipfile
from pathlib import Path


def pe_time_stamp(data):
    """The TimeDateStamp of a PE file's COFF header."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<I", data, pe + 8)[0]


def source_date(script):
    root = Path(script).resolve().parent.parent
    env_date = os.environ.get("SOURCE_DATE_EPOCH")
    if env_date:
        return int(env_date)
    done = subprocess.run(["git", "-C", str(root), "log", "-1", "--format=%ct"],
                          capture_output=True, text=True)
    return int(done.stdout) if done.returncode == 0 and done.stdout.strip() else None


def main():
    args = sys.argv[1:]
    if any(a in ("-h", "--help") for a in args):
        print(__doc__.strip())
        return 0
    if len(args) != 2:
        print("reproducible_zip.py: needs the build script and a scratch folder (try --help)",
              file=sys.stderr)
        return 2
    script, scratch = args[0], Path(args[1])
    want = source_date(script)
    if want is None:
        # Sources without their history: a date of their own for both builds.
        want = int(Path(script).stat().st_mtime)
        os.environ["SOURCE_DATE_EPOCH"] = str(want)
    shutil.rmtree(scratch, ignore_errors=True)
    zips = []
    try:
        for name in ("one", "elsewhere/two"):
            build, dist = scratch / name / "build", scratch / name / "dist"
            done = subprocess.run(["bash", script, "--build-dir", str(build), "--dist-dir", str(dist)],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if done.returncode != 0:
                print(done.stdout)
                print(f"FAIL: build-windows.sh --build-dir {build} exited {done.returncode}")
                return 1
            found = sorted(dist.glob("*.zip"))
            if len(found) != 1:
                print(f"FAIL: the build into {build} wrote {len(found)} zips to {dist}")
                return 1
            zips.append(found[0].read_bytes())
        failures = []
        if zips[0] != zips[1]:
            failures.append("the two zips differ")
        with zipfile.ZipFile(scratch / "one" / "dist" / found[0].name) as z:
            for member in z.namelist():
                if not member.endswith(".exe"):
                    continue
                stamp = pe_time_stamp(z.read(member))
                if stamp != want:
                    failures.append(f"{member}: time stamp {stamp}, want the sources' date {want}")
        for failure in failures:
            print("FAIL:", failure)
        print(f"{len(failures)} failed" if failures else
              "the two zips are the same, byte for byte, their programs stamped with the sources' date")
        return 1 if failures else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Builds the program and the trace tool twice, from the sources and from a
copy of them at another path, each into a build folder of its own at yet
another path, and compares the binaries byte for byte.

    reproducible_build.py SOURCE_DIR [CMAKE_ARG...]

CMAKE_ARG: passed to both configures (the compilers, the generator). The
builds run with CMAKE_BUILD_PARALLEL_LEVEL jobs (default: the cores, at
most 4).
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from check_run import arguments, report

TARGETS = {"thalassor": "app/thalassor", "thalassor-trace": "tools/thalassor-trace"}


def not_built_files(source):
    def ignore(directory, names):
        top = Path(directory) == source
        return [n for n in names if n in (".git", "__pycache__") or (top and n.startswith("build"))]
    return ignore


def build(source, build_dir, cmake_args, jobs):
    configure = ["cmake", "-S", str(source), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                 "-DTHALASSOR_BUILD_TESTS=OFF", "-DTHALASSOR_BUILD_BENCHMARKS=OFF"] + cmake_args
    for command in (configure, ["cmake", "--build", str(build_dir), "-j", str(jobs), "--target"]
                    + list(TARGETS)):
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"reproducible_build.py: {' '.join(command)} failed:\n{run.stdout}{run.stderr}")


def first_difference(a, b):
    for offset, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return offset
    return min(len(a), len(b))


def main():
    args = arguments(__doc__, "reproducible_build.py: needs the source directory", lambda a: len(a) >= 1)
    if isinstance(args, int):
        return args
    source_dir = Path(sys.argv[1]).resolve()
    cmake_args = sys.argv[2:]
    jobs = int(os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or min(4, os.cpu_count() or 2))
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        copy = tmp / "a-second-checkout" / "thalassor-sources"
        shutil.copytree(source_dir, copy, ignore=not_built_files(source_dir), symlinks=True)
        builds = [(source_dir, tmp / "one"), (copy, tmp / "elsewhere" / "build-two")]
        for source, build_dir in builds:
            build(source, build_dir, cmake_args, jobs)
        for target, path in TARGETS.items():
            binaries = [(build_dir / path).read_bytes() for _, build_dir in builds]
            if binaries[0] != binaries[1]:
                at = first_difference(*binaries)
                failures.append(f"{target}: the two builds differ ({len(binaries[0])} and "
                                f"{len(binaries[1])} bytes, first at offset {at})")
            for (source, build_dir), binary in zip(builds, binaries):
                for folder in (source, build_dir):
                    if bytes(str(folder), "utf-8") in binary:
                        failures.append(f"{target} built in {build_dir} names the folder {folder}")
    return report(failures, f"{', '.join(TARGETS)}: byte for byte the same from both folders")


if __name__ == "__main__":
    sys.exit(main())

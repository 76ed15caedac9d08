#!/usr/bin/env python3
"""Runs thalassor-trace on a script and compares its output with the recorded
trace byte for byte, naming the first line that differs."""
import os
import shlex
import subprocess
import sys

tool, script, expected_path, *args = sys.argv[1:]
# The command a tool of another platform's build runs through (Wine).
launcher = shlex.split(os.environ.get("THALASSOR_LAUNCHER", ""))
result = subprocess.run([*launcher, tool, *args, script], capture_output=True)
if result.returncode != 0:
    sys.exit(f"thalassor-trace exited {result.returncode}: {result.stderr.decode(errors='replace')}")
expected = open(expected_path, "rb").read()
if result.stdout == expected:
    sys.exit(0)
got_lines = result.stdout.splitlines()
want_lines = expected.splitlines()
for number, (got, want) in enumerate(zip(got_lines, want_lines), start=1):
    if got != want:
        for a, b in zip(got.decode().split(", "), want.decode().split(", ")):
            if a != b:
                sys.exit(f"line {number} differs: got {a!r}, want {b!r}")
sys.exit(f"got {len(got_lines)} lines, want {len(want_lines)}")

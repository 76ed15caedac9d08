#!/usr/bin/env python3
"""scripts/ and its index: scripts/README.md names every file of the folder
(and none that is not there), and every script answers --help with its
usage (naming itself, exit status 0, nothing on standard error) before it
builds, installs or starts anything.

    scripts_test.py SCRIPTS_DIR

The scripts run from a copy of the folder (beside a copy of tests/support), with fakes of the build, package
and display programs first on PATH that log any call, so that a script that
takes --help for something else is caught at its first step.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from check_run import arguments, report

# Scripts whose --help another check covers.
HELP_ELSEWHERE = set()
FAKED = ["cmake", "ctest", "apt-get", "apt-cache", "sudo", "dpkg-buildpackage", "lintian",
         "piuparts", "clang++", "xvfb-run", "Xvfb", "wine", "wine64", "zip"]
FAKE = '''#!/bin/sh
echo "{name} $*" >> "$FAKE_LOG"
exit 3
'''


def indexed(readme):
    """The names in the first column of the index's table."""
    names = []
    for line in readme.read_text().splitlines():
        match = re.match(r"\|\s*`([^`]+)`\s*\|", line)
        if match:
            names.append(match.group(1))
    return names


def index_problems(scripts):
    readme = scripts / "README.md"
    if not readme.exists():
        return ["scripts/README.md is missing"]
    names = indexed(readme)
    files = sorted(p.name for p in scripts.iterdir() if p.is_file() and p.name != "README.md")
    problems = ["%s: not in scripts/README.md" % name for name in files if name not in names]
    problems += ["scripts/README.md names %s, which is not in scripts/" % name
                 for name in names if name not in files]
    problems += ["scripts/README.md names %s twice" % name
                 for name in sorted(set(names)) if names.count(name) > 1]
    return problems


def help_problems(scripts):
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        copy, bin_dir, log = tmp / "tree" / "scripts", tmp / "bin", tmp / "log"
        shutil.copytree(scripts, copy)
        # What scripts import from the tests (the end-to-end harness), as a
        # copy: a script that wrote where its help should be must not reach
        # the real tree.
        shutil.copytree(scripts.resolve().parent / "tests" / "support", copy.parent / "tests" / "support")
        bin_dir.mkdir()
        for name in FAKED:
            (bin_dir / name).write_text(FAKE.format(name=name))
            (bin_dir / name).chmod(0o755)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(PATH="%s%s%s" % (bin_dir, os.pathsep, env.get("PATH", "")), FAKE_LOG=str(log))
        for script in sorted(copy.iterdir()):
            name = script.name
            if script.suffix not in (".sh", ".py") or name in HELP_ELSEWHERE:
                continue
            log.write_text("")
            runner = [sys.executable] if script.suffix == ".py" else ["bash"]
            done = subprocess.run(runner + [str(script), "--help"], env=env, capture_output=True,
                                  text=True, timeout=60, cwd=tmp)
            called = log.read_text().strip()
            if called:
                problems.append("%s --help ran %s" % (name, called.replace("\n", "; ")))
            if done.returncode != 0 or done.stderr:
                problems.append("%s --help: exit %d, standard error %r"
                                % (name, done.returncode, done.stderr[-300:]))
            elif name not in done.stdout:
                problems.append("%s --help does not name the script: %r" % (name, done.stdout[:300]))
            elif "set -euo pipefail" in done.stdout or "import " in done.stdout:
                problems.append("%s --help shows code: %r" % (name, done.stdout[-300:]))
    for name in sorted(HELP_ELSEWHERE):
        if not (scripts / name).exists():
            problems.append("%s is left out of the --help check, but is gone" % name)
    return problems


def main():
    args = arguments(__doc__, "scripts_test.py: needs the scripts folder", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    scripts = Path(sys.argv[1])
    failures = index_problems(scripts) + help_problems(scripts)
    return report(failures, "every script indexed and answering --help")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""scripts/run.sh without a display: a command line the program answers
with its usage text is passed through, anything else is refused in one line
before anything is built. Each command line is first given to the program
itself, with no display, so its own answer decides what run.sh must do.
-h or --help first is run.sh's own: its help, naming --xvfb, with nothing
installed or built.

    run_help_test.py RUN_SH PROGRAM

run.sh runs from a copy of the scripts directory, beside a no-op
install-deps.sh, with a no-op cmake on PATH and PROGRAM as its build's
program.
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from check_run import arguments, report

# (command line, whether the program answers it with the usage text)
COMMAND_LINES = [
    ([], False),
    (["--help"], True),
    (["-h"], True),
    (["-H"], True),
    (["-?"], True),
    (["/h"], True),
    (["/H"], True),
    (["/?"], True),
    (["--h"], True),
    (["--H"], True),
    (["-help"], True),
    (["/?x"], True),
    (["x", "-h"], True),
    (["-display", ":5", "-h"], True),
    (["-geometry", "10x10+0+0", "/H"], True),
    (["-iconic", "-sync", "--help"], True),
    (["-display", "-h", "-h"], True),
    (["x"], False),
    (["-x"], False),
    (["help"], False),
    (["-"], False),
    (["--x"], False),
    (["-display", "-h"], False),
    (["-geometry", "--help"], False),
    (["-display"], False),
    (["-Display", "x"], False),
    (["-direct", "x"], False),
]

REFUSAL = "run.sh: no display to open the window on"


def main():
    args = arguments(__doc__, "run_help_test.py: needs run.sh and the program", lambda a: len(a) == 2)
    if isinstance(args, int):
        return args
    run_sh, program = sys.argv[1], os.path.abspath(sys.argv[2])
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        (tmp / "scripts").mkdir()
        shutil.copy(run_sh, tmp / "scripts" / "run.sh")
        shutil.copy(Path(run_sh).parent / "common.sh", tmp / "scripts" / "common.sh")
        (tmp / "packaging").mkdir()
        shutil.copy(Path(run_sh).parent.parent / "packaging" / "help-switches.sh", tmp / "packaging")
        # Each logs its call, so that an answer given after a build is caught.
        log = tmp / "calls"
        (tmp / "scripts" / "install-deps.sh").write_text(f"#!/bin/sh\necho install-deps >> {log}\n")
        (tmp / "bin").mkdir()
        (tmp / "bin" / "cmake").write_text(f"#!/bin/sh\necho cmake >> {log}\n")
        for fake in (tmp / "scripts" / "install-deps.sh", tmp / "bin" / "cmake"):
            fake.chmod(0o755)
        (tmp / "build" / "app").mkdir(parents=True)
        (tmp / "build" / "app" / "thalassor").symlink_to(program)
        env["PATH"] = f"{tmp / 'bin'}{os.pathsep}{env.get('PATH', '')}"
        for args, answers in COMMAND_LINES:
            direct = subprocess.run([program] + args, env=env, capture_output=True, text=True,
                                    timeout=60, cwd=tmp)
            helped = direct.returncode == 0 and direct.stdout.startswith("Usage:")
            if helped != answers:
                failures.append(f"{args}: the program {'answers' if helped else 'does not answer'} "
                                f"with its usage text (exit {direct.returncode}); the table says otherwise")
                continue
            log.write_text("")
            via = subprocess.run(["bash", str(tmp / "scripts" / "run.sh")] + args, env=env,
                                 capture_output=True, text=True, timeout=60)
            if args[:1] in (["-h"], ["--help"]):
                if (via.returncode != 0 or "scripts/run.sh [--xvfb]" not in via.stdout
                        or "--xvfb:" not in via.stdout or log.read_text()):
                    failures.append(f"{args}: run.sh should answer with its own help before "
                                    f"anything else; exit {via.returncode}, stdout {via.stdout!r}, "
                                    f"called {log.read_text().split()}")
            elif helped:
                if via.returncode != 0 or via.stdout != direct.stdout:
                    failures.append(f"{args}: run.sh should pass the help through; exit "
                                    f"{via.returncode}, stdout {via.stdout!r}, stderr {via.stderr.strip()!r}")
            elif via.returncode != 1 or REFUSAL not in via.stderr or via.stdout:
                failures.append(f"{args}: run.sh should refuse without a display; exit "
                                f"{via.returncode}, stdout {via.stdout!r}, stderr {via.stderr.strip()!r}")
    return report(failures, f"all {len(COMMAND_LINES)} command lines passed")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""scripts/run.sh with a fake install-deps.sh, cmake, xvfb-run and program:
what it installs, configures and builds, and how it starts the program,
with a display, without one, and on a virtual screen (--xvfb).

    run_script_test.py RUN_SH README

Each fake logs its call; the program logs its working directory, its
display, its THALASSOR_RECORD and its arguments. run.sh is started from a
folder of its own (CALLER in the calls), not from the tree (ROOT).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from check_run import arguments, report

FAKE = '''#!/usr/bin/env bash
echo "{name} $*" >> "$FAKE_LOG"
'''
# Starts its command as xvfb-run would, on a display of its own.
FAKE_XVFB_RUN = '''#!/usr/bin/env bash
echo "xvfb-run $*" >> "$FAKE_LOG"
while [[ "$1" == -* ]]; do shift; done
DISPLAY=:virtual exec "$@"
'''
FAKE_PROGRAM = '''#!/usr/bin/env bash
echo "thalassor in $PWD on '$DISPLAY' recording '${THALASSOR_RECORD-(unset)}': $*" >> "$FAKE_LOG"
'''

CONFIGURE = "cmake -S ROOT -B ROOT/build -DCMAKE_BUILD_TYPE=RelWithDebInfo"
FRESH = CONFIGURE + " -DTHALASSOR_BUILD_TESTS=OFF -DTHALASSOR_BUILD_BENCHMARKS=OFF"
XVFB = "xvfb-run --auto-servernum --server-args=-screen 0 1280x1024x24 ./thalassor"
REFUSAL = "run.sh: no display to open the window on"


def started(display, record="(unset)", args=""):
    return "thalassor in ROOT/build/app on '%s' recording '%s': %s" % (display, record, args)


# (what, arguments, environment, whether test.sh configured build/ before,
#  status, calls after the build, or None for a refusal before it)
CASES = [
    ("with a display", [], {"DISPLAY": ":7"}, False, 0, [started(":7")]),
    ("the arguments go to the program", ["-geometry", "10x10", "x"], {"DISPLAY": ":7"}, False, 0,
     [started(":7", args="-geometry 10x10 x")]),
    ("a build test.sh configured keeps its tests", [], {"DISPLAY": ":7"}, True, 0, [started(":7")]),
    ("a relative recording path is the caller's", [], {"DISPLAY": ":7", "THALASSOR_RECORD": "rel.txt"},
     False, 0, [started(":7", "CALLER/rel.txt")]),
    ("a relative path into a subfolder", [], {"DISPLAY": ":7", "THALASSOR_RECORD": "sub/s.txt"},
     False, 0, [started(":7", "CALLER/sub/s.txt")]),
    ("an absolute recording path stays", [], {"DISPLAY": ":7", "THALASSOR_RECORD": "/abs/s.txt"},
     False, 0, [started(":7", "/abs/s.txt")]),
    ("an empty recording path stays empty", [], {"DISPLAY": ":7", "THALASSOR_RECORD": ""},
     False, 0, [started(":7", "")]),
    ("without a display: installed first, then refused", ["x"], {}, False, 1, None),
    ("without a display on a virtual screen", ["--xvfb", "x"], {}, False, 0,
     [XVFB + " x", started(":virtual", args="x")]),
    ("on a virtual screen though there is a display", ["--xvfb"], {"DISPLAY": ":7"}, False, 0,
     [XVFB, started(":virtual")]),
    ("on a virtual screen, recording", ["--xvfb"], {"THALASSOR_RECORD": "rel.txt"}, False, 0,
     [XVFB, started(":virtual", "CALLER/rel.txt")]),
]


def readme_tools(readme):
    """The tools the README and the pages of docs/ beside it run from build/tools/."""
    pages = [Path(readme)] + sorted((Path(readme).parent / "docs").glob("*.md"))
    return sorted({tool for page in pages
                   for tool in re.findall(r"build/tools/(thalassor-[a-z]+)", page.read_text())})


def built_targets(calls):
    for call in calls:
        if call.startswith("cmake --build ") and "--target" in call:
            return set(call.split("--target", 1)[1].split())
    return set()


def main():
    args = arguments(__doc__, "run_script_test.py: needs run.sh and the README", lambda a: len(a) == 2)
    if isinstance(args, int):
        return args
    tools = readme_tools(sys.argv[2])
    failures = [] if tools else ["the README and docs/ name no tool in build/tools/"]
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        root, bin_dir, caller = tmp / "tree", tmp / "bin", tmp / "caller"
        for folder in (root / "scripts", root / "build" / "app", bin_dir, caller):
            folder.mkdir(parents=True)
        shutil.copy(sys.argv[1], root / "scripts" / "run.sh")
        shutil.copy(Path(sys.argv[1]).parent / "common.sh", root / "scripts" / "common.sh")
        (root / "packaging").mkdir()
        shutil.copy(Path(sys.argv[1]).parent.parent / "packaging" / "help-switches.sh",
                    root / "packaging" / "help-switches.sh")
        fakes = {root / "scripts" / "install-deps.sh": FAKE.format(name="install-deps.sh"),
                 bin_dir / "cmake": FAKE.format(name="cmake"),
                 bin_dir / "xvfb-run": FAKE_XVFB_RUN,
                 root / "build" / "app" / "thalassor": FAKE_PROGRAM}
        for path, text in fakes.items():
            path.write_text(text)
            path.chmod(0o755)
        log = tmp / "log"
        for what, args, extra, configured, want_status, want_after in CASES:
            log.write_text("")
            cache = root / "build" / "CMakeCache.txt"
            if configured:
                cache.write_text("")
            elif cache.exists():
                cache.unlink()
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "THALASSOR_RECORD")}
            env.update(extra, PATH=f"{bin_dir}{os.pathsep}{env.get('PATH', '')}", FAKE_LOG=str(log))
            run = subprocess.run(["bash", str(root / "scripts" / "run.sh")] + args, env=env, cwd=caller,
                                 capture_output=True, text=True, timeout=60)
            calls = [c.replace(str(root), "ROOT").replace(str(caller), "CALLER")
                     for c in log.read_text().splitlines()]
            want = ["install-deps.sh "]
            if want_after is not None:
                want += [CONFIGURE if configured else FRESH, "BUILD"] + want_after
            # The build's targets are checked apart from the rest.
            got = ["BUILD" if c.startswith("cmake --build ") else c.rstrip() for c in calls]
            problems = []
            if run.returncode != want_status:
                problems.append(f"exit {run.returncode}, want {want_status}; stderr {run.stderr.strip()!r}")
            if got != [w.rstrip() for w in want]:
                problems.append("calls\n    " + "\n    ".join(calls) + "\n  want\n    " + "\n    ".join(want))
            if want_after is None and (REFUSAL not in run.stderr or "--xvfb" not in run.stderr):
                problems.append(f"the refusal should name the way out (--xvfb): {run.stderr.strip()!r}")
            if want_after is not None:
                missing = {"thalassor", "thalassor-texture-files", *tools} - built_targets(calls)
                if missing:
                    problems.append(f"not built: {sorted(missing)}, which the docs run")
            failures += [f"{what}: {p}" for p in problems]
    return report(failures, f"all {len(CASES)} runs as wanted")


if __name__ == "__main__":
    sys.exit(main())

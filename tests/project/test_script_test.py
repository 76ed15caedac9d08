#!/usr/bin/env python3
"""scripts/test.sh with fake cmake, ctest, install-deps.sh, fuzz.sh, test-windows.sh and package-deb.sh: the
stages it runs, what each ctest leaves out, --quick, and that a failing
stage fails the whole run at once.

    test_script_test.py TEST_SH
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# Each fake logs its name and arguments, and fails when FAKE_FAIL is a part
# of that line.
FAKE = '''#!/usr/bin/env bash
line="{name} $*"
echo "$line" >> "$FAKE_LOG"
if [ -n "${{FAKE_FAIL:-}}" ] && [[ "$line" == *"$FAKE_FAIL"* ]]; then exit 3; fi
exit 0
'''

FULL = [
    "install-deps.sh",
    "cmake -S ROOT -B ROOT/build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHALASSOR_WERROR=ON",
    "cmake --build ROOT/build -j JOBS",
    "ctest --test-dir ROOT/build --output-on-failure -j JOBS",
    "cmake -S ROOT -B ROOT/build-es2 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHALASSOR_GL=ES2 "
    "-DTHALASSOR_WERROR=ON",
    "cmake --build ROOT/build-es2 -j JOBS",
    "ctest --test-dir ROOT/build-es2 --output-on-failure -j JOBS",
    "cmake -S ROOT -B ROOT/build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTHALASSOR_SANITIZE=ON "
    "-DTHALASSOR_BUILD_BENCHMARKS=OFF -DTHALASSOR_WERROR=ON",
    "cmake --build ROOT/build-sanitize -j JOBS",
    "ctest --test-dir ROOT/build-sanitize --output-on-failure -j JOBS -LE no-sanitize",
    "test-windows.sh --native-build-dir ROOT/build",
    "fuzz.sh --build-dir ROOT/build-fuzz --werror",
    "package-deb.sh --test",
]
QUICK = [line.replace("-j JOBS -LE no-sanitize", "-j JOBS -LE no-sanitize|slow") for line in FULL[:11]]
QUICK[3] += " -LE slow"
QUICK[6] += " -LE slow"

# (arguments, failing call, status wanted, calls wanted)
CASES = [
    ([], None, 0, FULL),
    (["--quick"], None, 0, QUICK),
    ([], "ctest --test-dir ROOT/build ", 3, FULL[:4]),
    ([], "cmake --build ROOT/build-es2", 3, FULL[:6]),
    ([], "cmake --build ROOT/build-sanitize", 3, FULL[:9]),
    ([], "test-windows.sh", 3, FULL[:11]),
    ([], "fuzz.sh", 3, FULL[:12]),
    ([], "package-deb.sh", 3, FULL),
    (["--quick"], "ctest --test-dir ROOT/build-sanitize", 3, QUICK[:10]),
    (["--fast"], None, 2, []),
    # A local run without the Windows stage; CI never sets the switch.
    (["--quick"], None, 0, QUICK[:10], {"THALASSOR_SKIP_WINDOWS": "1"}),
    ([], None, 0, FULL[:10] + FULL[11:], {"THALASSOR_SKIP_WINDOWS": "1"}),
]


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 2:
        print("test_script_test.py: needs test.sh (try --help)", file=sys.stderr)
        return 2
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp) / "tree"
        scripts = root / "scripts"
        bin_dir = Path(tmp) / "bin"
        scripts.mkdir(parents=True)
        bin_dir.mkdir()
        shutil.copy(sys.argv[1], scripts / "test.sh")
        for path in (scripts / "install-deps.sh", scripts / "fuzz.sh", scripts / "package-deb.sh", scripts / "test-windows.sh",
                     bin_dir / "cmake", bin_dir / "ctest"):
            path.write_text(FAKE.format(name=path.name))
            path.chmod(0o755)
        log = Path(tmp) / "log"
        jobs = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip() or "2"
        for args, failing, want_status, want, *extra in CASES:
            log.write_text("")
            env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}",
                       FAKE_LOG=str(log))
            env.pop("FAKE_FAIL", None)
            env.pop("THALASSOR_SKIP_WINDOWS", None)
            if extra:
                env.update(extra[0])
            if failing:
                env["FAKE_FAIL"] = failing.replace("ROOT", str(root))
            run = subprocess.run(["bash", str(scripts / "test.sh")] + args, env=env,
                                 capture_output=True, text=True, timeout=60)
            calls = [c.rstrip().replace(str(root), "ROOT").replace(f"-j {jobs}", "-j JOBS")
                     for c in log.read_text().splitlines()]
            name = f"test.sh {' '.join(args)}" + (f" with '{failing}' failing" if failing else "")
            if extra:
                name += " with " + " ".join(f"{k}={v}" for k, v in extra[0].items())
            if run.returncode != want_status:
                failures.append(f"{name}: exit {run.returncode}, want {want_status}")
            if calls != want:
                failures.append(f"{name}: ran\n    " + "\n    ".join(calls) + "\n  want\n    "
                                + "\n    ".join(want))
    # The scripts' own answers to --help and to bad arguments, before they
    # build or install anything: (script, arguments, status, what it says).
    here = Path(sys.argv[1]).parent
    answers = [(name, ["--help"], 0, "Usage" if name == "build-windows.sh" else "")
               for name in ("build-windows.sh", "test-windows.sh", "package-deb.sh", "fuzz.sh",
                            "test.sh", "install-deps.sh", "update-clip.sh")]
    answers += [("test-windows.sh", ["--build-dir"], 2, "--build-dir needs a directory"),
                ("test-windows.sh", ["--native-build-dir"], 2, "--native-build-dir needs a directory"),
                ("install-deps.sh", ["/nonexistent/list.txt"], 2,
                 "no package list '/nonexistent/list.txt'")]
    for name, args, want_status, want_text in answers:
        run = subprocess.run(["bash", str(here / name)] + args, capture_output=True, text=True,
                             timeout=60)
        said = run.stdout + run.stderr
        # A help text is the script's opening comment, and no line of code.
        if (run.returncode != want_status or want_text not in said or
                (args == ["--help"] and ("set -euo pipefail" in said or not run.stdout.strip()))):
            failures.append(f"{name} {' '.join(args)}: exit {run.returncode}, said {said!r}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failed" if failures else f"all {len(CASES)} runs as wanted")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

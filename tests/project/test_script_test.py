#!/usr/bin/env python3
"""scripts/test.sh with fake cmake, ctest, install-deps.sh, fuzz.sh, test-windows.sh, test-web.sh and package-deb.sh: the
stages it runs, what each ctest leaves out, --quick, that a failing
stage fails the whole run at once, and that run as root (a fake id) it
makes and tests the sanitizer build as nobody (a fake setpriv and chown).

    test_script_test.py TEST_SH
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from check_run import arguments, report

# Each fake logs its name and arguments (after the user and HOME it runs
# as, when the fake setpriv started it), and fails when FAKE_FAIL is a part
# of that line.
FAKE = '''#!/usr/bin/env bash
line="${{FAKE_AS:+[as $FAKE_AS, HOME=$HOME] }}{name} $*"
echo "$line" >> "$FAKE_LOG"
echo "chatter of $line"
if [ -n "${{FAKE_FAIL:-}}" ] && [[ "$line" == *"$FAKE_FAIL"* ]]; then exit 3; fi
# FAKE_NOTE: a line the script it names says, as of what it left out.
if [ "${{FAKE_NOTE%%: *}}" = "{name}" ]; then echo "$FAKE_NOTE"; fi
exit 0
'''

# The fakes of the commands test.sh takes from PATH beside cmake and ctest.
FAKE_ID = '''#!/usr/bin/env bash
case "$1" in -u|-g) echo "${FAKE_UID:-1000}" ;; *) echo "fake id: unexpected $*" >&2; exit 2 ;; esac
'''
# setpriv as test.sh must call it; FAKE_SETPRIV_REFUSED makes it fail as in
# a container without the right, FAKE_NOBODY_BLIND makes nobody unable to
# read the sources (a checkout in root's home).
FAKE_SETPRIV = '''#!/usr/bin/env bash
[ "$1 $2 $3 $4" = "--reuid=nobody --regid=nogroup --clear-groups --" ] ||
  { echo "fake setpriv: unexpected $*" >&2; exit 2; }
shift 4
[ -z "${FAKE_SETPRIV_REFUSED:-}" ] || exit 1
[ "$1" != test ] || [ -z "${FAKE_NOBODY_BLIND:-}" ] || exit 1
FAKE_AS=nobody exec "$@"
'''
FAKE_CHOWN = '''#!/usr/bin/env bash
echo "chown $*" >> "$FAKE_LOG"
'''

FULL = [
    "install-deps.sh ROOT/scripts/debian-packages.txt ROOT/scripts/test-packages.txt",
    "cmake -S ROOT -B ROOT/build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHALASSOR_WERROR=ON "
    "-DTHALASSOR_BUILD_TESTS=ON -DTHALASSOR_BUILD_BENCHMARKS=ON",
    "cmake --build ROOT/build -j JOBS",
    "ctest --test-dir ROOT/build --output-on-failure --no-tests=error -j JOBS",
    "cmake -S ROOT -B ROOT/build-es2 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHALASSOR_GL=ES2 "
    "-DTHALASSOR_WERROR=ON",
    "cmake --build ROOT/build-es2 -j JOBS",
    "ctest --test-dir ROOT/build-es2 --output-on-failure --no-tests=error -j JOBS",
    "cmake -S ROOT -B ROOT/build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTHALASSOR_SANITIZE=ON "
    "-DTHALASSOR_BUILD_TESTS=ON -DTHALASSOR_BUILD_BENCHMARKS=OFF -DTHALASSOR_WERROR=ON",
    "cmake --build ROOT/build-sanitize -j JOBS",
    "ctest --test-dir ROOT/build-sanitize --output-on-failure --no-tests=error -j JOBS -LE no-sanitize",
    "test-windows.sh --native-build-dir ROOT/build",
    "test-web.sh --native-build-dir ROOT/build",
    "fuzz.sh --build-dir ROOT/build-fuzz --werror",
    "package-deb.sh --test",
]
QUICK = [line.replace("-j JOBS -LE no-sanitize", "-j JOBS -LE no-sanitize|slow") for line in FULL[:12]]
QUICK[3] += " -LE slow"
QUICK[6] += " -LE slow"


def as_root(calls, build="ROOT/build-sanitize", given_back=True):
    """The calls of a run as root: the sanitizer build's three as nobody, in
    a build folder handed to nobody before and back to root after."""
    nobody = "[as nobody, HOME=%s/home] " % build
    out = []
    for call in calls:
        if "build-sanitize" in call:
            if not any(c.startswith("[as nobody") for c in out):
                out.append("chown -R nobody:nogroup " + (build if given_back else "COPY"))
            call = nobody + call.replace("ROOT/build-sanitize", build).replace("-S ROOT ", "-S COPY "
                                                                               if not given_back else "-S ROOT ")
        out.append(call)
        if "ctest --test-dir " + build in call and given_back:
            out.append("chown -R 0:0 " + build)
    return out

# (arguments, failing call, status wanted, calls wanted)
CASES = [
    ([], None, 0, FULL),
    (["--quick"], None, 0, QUICK),
    ([], "ctest --test-dir ROOT/build ", 3, FULL[:4]),
    ([], "cmake --build ROOT/build-es2", 3, FULL[:6]),
    ([], "cmake --build ROOT/build-sanitize", 3, FULL[:9]),
    ([], "test-windows.sh", 3, FULL[:11]),
    ([], "test-web.sh", 3, FULL[:12]),
    ([], "fuzz.sh", 3, FULL[:13]),
    ([], "package-deb.sh", 3, FULL),
    (["--quick"], "ctest --test-dir ROOT/build-sanitize", 3, QUICK[:10]),
    (["--fast"], None, 2, []),
    # Local runs without the Windows or the web stage; CI never sets the
    # switches.
    (["--quick"], None, 0, QUICK[:10] + QUICK[11:], {"THALASSOR_SKIP_WINDOWS": "1"}),
    ([], None, 0, FULL[:10] + FULL[11:], {"THALASSOR_SKIP_WINDOWS": "1"}),
    (["--quick"], None, 0, QUICK[:11], {"THALASSOR_SKIP_WEB": "1"}),
    ([], None, 0, FULL[:11] + FULL[12:], {"THALASSOR_SKIP_WEB": "1"}),
    ([], None, 0, FULL[:10] + FULL[12:], {"THALASSOR_SKIP_WINDOWS": "1", "THALASSOR_SKIP_WEB": "1"}),
    # piuparts left out by the switch, or by the package script itself, as
    # where root cannot be had: the stage's line says so.
    ([], None, 0, FULL[:-1] + ["package-deb.sh --test --no-piuparts"],
     {"THALASSOR_SKIP_PIUPARTS": "1"}),
    ([], None, 0, FULL, {"FAKE_NOTE": "package-deb.sh: piuparts left out: it needs root"}),
    # As root: the sanitizer build as nobody, its folder given back even when
    # its tests fail; from a copy when nobody cannot read the sources; and
    # no run at all, but a failure, when root cannot become nobody.
    ([], None, 0, as_root(FULL), {"FAKE_UID": "0"}),
    (["--quick"], None, 0, as_root(QUICK), {"FAKE_UID": "0"}),
    ([], "ctest --test-dir ROOT/build-sanitize", 3, as_root(FULL[:10]), {"FAKE_UID": "0"}),
    ([], None, 0, as_root(FULL, "COPY/build-sanitize", given_back=False),
     {"FAKE_UID": "0", "FAKE_NOBODY_BLIND": "1"}),
    ([], None, 1, FULL[:7], {"FAKE_UID": "0", "FAKE_SETPRIV_REFUSED": "1"}),
]


def output_problems(run, failing, root):
    """One line a stage passed, and a last line, on standard output, and
    nothing of what the stages' commands said; a failure shows the failing
    command's words and names the log that holds them."""
    problems = []
    lines = run.stdout.splitlines()
    if "chatter of" in run.stdout:
        problems.append("the stages' output reached standard output")
    if any(not line.startswith("== test.sh: ") for line in lines):
        problems.append(f"lines that are not a stage's: {lines}")
    if failing and run.returncode == 3:
        named = re.findall(r"its whole output is in (\S+)$", run.stderr, re.M)
        if len(named) != 1 or not named[0].startswith(str(root / "build-logs") + "/"):
            problems.append(f"the failing stage's log is not named: {run.stderr!r}")
        else:
            said = failing.replace("ROOT", str(root))
            def holds(text):
                return any("chatter of" in line and said in line for line in text.splitlines())
            if not holds(Path(named[0]).read_text()):
                problems.append(f"{named[0]} does not hold the failing command's output")
            elif not holds(run.stderr):
                problems.append("the end of the failing stage's log is not shown")
    elif run.returncode == 0 and (not lines or not lines[-1].startswith("== test.sh: all passed")):
        problems.append(f"no closing line: {lines}")
    return problems


def times_problems(root, bin_dir, log, scripts):
    """A run's lines go to build-logs/test-times.txt after a line with the
    date, the cores and the user; update.sh test-times writes those of a run
    that passed into a copy of docs/testing.md, and refuses those of one
    that failed."""
    problems = []
    shutil.copy(scripts / "update.sh", root / "scripts" / "update.sh")
    (root / "docs").mkdir(exist_ok=True)
    doc = root / "docs" / "testing.md"
    shutil.copy(scripts.parent / "docs" / "testing.md", doc)
    env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}", FAKE_LOG=str(log))
    for name in ("FAKE_FAIL", "FAKE_UID", "FAKE_NOTE", "THALASSOR_SKIP_WINDOWS", "THALASSOR_SKIP_WEB"):
        env.pop(name, None)
    times = root / "build-logs" / "test-times.txt"
    update = ["bash", str(root / "scripts" / "update.sh"), "test-times"]
    # (case, the failing call, whether update.sh takes the times)
    for case, failing, taken in (("a run that passed", None, True), ("a run that failed", "fuzz.sh", False)):
        if failing:
            env["FAKE_FAIL"] = failing
        run = subprocess.run(["bash", str(root / "scripts" / "test.sh")], env=env, capture_output=True,
                             text=True, timeout=60)
        lines = times.read_text().splitlines() if times.exists() else []
        head = re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d UTC, \d+ cores, as an ordinary user: scripts/test.sh",
                            lines[0] if lines else "")
        if not head or lines[1:] != run.stdout.splitlines():
            problems.append(f"{case}: {times} holds {lines}, not a dated line and the stages' "
                            f"{run.stdout.splitlines()}")
        before = doc.read_text()
        done = subprocess.run(update, env=env, capture_output=True, text=True, timeout=60)
        after = doc.read_text()
        if taken:
            block = after.split("<!-- test-times -->\n", 1)[-1].split("<!-- end of test-times -->", 1)[0]
            if done.returncode != 0 or block.split("\n")[1:-2] != ["    " + l for l in lines]:
                problems.append(f"{case}: update.sh test-times exited {done.returncode} "
                                f"({done.stderr.strip()}) and wrote {block!r}")
        elif done.returncode == 0 or after != before:
            problems.append(f"{case}: update.sh test-times took the times of a failed run")
    return problems


def main():
    args = arguments(__doc__, "test_script_test.py: needs test.sh", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp) / "tree"
        scripts = root / "scripts"
        bin_dir = Path(tmp) / "bin"
        scripts.mkdir(parents=True)
        bin_dir.mkdir()
        shutil.copy(sys.argv[1], scripts / "test.sh")
        shutil.copy(Path(sys.argv[1]).parent / "common.sh", scripts / "common.sh")
        (root / "CMakeLists.txt").write_text("")
        for path in (scripts / "install-deps.sh", scripts / "fuzz.sh", scripts / "package-deb.sh", scripts / "test-windows.sh",
                     scripts / "test-web.sh",
                     bin_dir / "cmake", bin_dir / "ctest"):
            path.write_text(FAKE.format(name=path.name))
            path.chmod(0o755)
        for name, text in (("id", FAKE_ID), ("setpriv", FAKE_SETPRIV), ("chown", FAKE_CHOWN)):
            (bin_dir / name).write_text(text)
            (bin_dir / name).chmod(0o755)
        log = Path(tmp) / "log"
        jobs = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip() or "2"
        for args, failing, want_status, want, *extra in CASES:
            log.write_text("")
            env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ.get('PATH', '')}",
                       FAKE_LOG=str(log))
            for name in ("FAKE_FAIL", "FAKE_AS", "FAKE_UID", "FAKE_NOBODY_BLIND", "FAKE_SETPRIV_REFUSED",
                         "FAKE_NOTE", "THALASSOR_SKIP_WINDOWS", "THALASSOR_SKIP_WEB",
                         "THALASSOR_SKIP_PIUPARTS"):
                env.pop(name, None)
            if extra:
                env.update(extra[0])
            if failing:
                env["FAKE_FAIL"] = failing.replace("ROOT", str(root))
            run = subprocess.run(["bash", str(scripts / "test.sh")] + args, env=env,
                                 capture_output=True, text=True, timeout=60)
            copies = set(re.findall(r"/var/tmp/thalassor-sources\.\w+", log.read_text()))
            calls = [re.sub(r"/var/tmp/thalassor-sources\.\w+", "COPY", c.rstrip())
                     .replace(str(root), "ROOT").replace(f"-j {jobs}", "-j JOBS")
                     for c in log.read_text().splitlines()]
            name = f"test.sh {' '.join(args)}" + (f" with '{failing}' failing" if failing else "")
            if extra:
                name += " with " + " ".join(f"{k}={v}" for k, v in extra[0].items())
            if run.returncode != want_status:
                failures.append(f"{name}: exit {run.returncode}, want {want_status}")
            failures += [f"{name}: {p}" for p in output_problems(run, failing, root)]
            note = extra[0].get("FAKE_NOTE") if extra else None
            if note and not any(l.startswith("== test.sh: Debian package: passed")
                                and l.endswith("; " + note.split(": ", 1)[1])
                                for l in run.stdout.splitlines()):
                failures.append(f"{name}: the stage's line does not say what was left out: "
                                f"{run.stdout!r}")
            for copy in copies:
                if os.path.exists(copy):
                    failures.append(f"{name}: left the copy of the sources {copy} behind")
                    shutil.rmtree(copy, ignore_errors=True)
            if calls != want:
                failures.append(f"{name}: ran\n    " + "\n    ".join(calls) + "\n  want\n    "
                                + "\n    ".join(want))
        failures += times_problems(root, bin_dir, log, Path(sys.argv[1]).parent)
    # The scripts' own answers to --help and to bad arguments, before they
    # build or install anything: (script, arguments, status, what it says).
    here = Path(sys.argv[1]).parent
    answers = [(name, ["--help"], 0, "Usage" if name in ("build-windows.sh", "build-web.sh") else "")
               for name in ("build-windows.sh", "test-windows.sh", "build-web.sh", "test-web.sh",
                            "serve-web.sh", "package-deb.sh", "fuzz.sh",
                            "test.sh", "install-deps.sh", "update.sh")]
    answers += [("test-windows.sh", ["--build-dir"], 2, "--build-dir needs a directory"),
                ("test-windows.sh", ["--native-build-dir"], 2, "--native-build-dir needs a directory"),
                ("test-web.sh", ["--build-dir"], 2, "--build-dir needs a directory"),
                ("serve-web.sh", ["eighty"], 2, "'eighty' is no port number"),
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
    return report(failures, f"all {len(CASES)} runs as wanted")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs scripts/install-deps.sh against a faked package database: fake
dpkg, dpkg-query, apt-get, sudo and id on PATH in a temporary directory.
Each case says which packages the script must install, through sudo or not,
from which of the lists, and what it says; nothing real is ever queried or
installed. Where root cannot be had (no sudo on PATH, or a sudo that
refuses the user), the script must say so in one line and call no apt.

    install_deps_test.py SCRIPT
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from check_run import arguments, path_without, report

# dpkg-query -W with a -f format, over FAKE_DPKG_DB ("name arch want flag
# state" a line). Like the real one, a bare name matches the package of every
# architecture dpkg knows it for, and name:arch only that architecture.
FAKE_DPKG_QUERY = r'''fmt='${binary:Package}\t${Version}\n'
names=()
for a in "$@"; do
  case "$a" in
    -W|--show) ;;
    -f=*|--showformat=*) fmt="${a#*=}" ;;
    -*) echo "fake dpkg-query: unexpected option $a" >&2; exit 2 ;;
    *) names+=("$a") ;;
  esac
done
status=0
for pattern in "${names[@]}"; do
  awk -v name="${pattern%%:*}" -v arch="$( [[ $pattern == *:* ]] && echo "${pattern#*:}")" -v fmt="$fmt" '
    $1 == name && (arch == "" || $2 == arch) {
      out = fmt
      pkg = ($2 == "all") ? $1 : $1 ":" $2
      gsub(/\$\{binary:Package\}/, pkg, out); gsub(/\$\{Package\}/, $1, out)
      gsub(/\$\{Architecture\}/, $2, out); gsub(/\$\{Status\}/, $3 " " $4 " " $5, out)
      gsub(/\$\{Version\}/, "1.0", out); gsub(/\\n/, "\n", out); gsub(/\\t/, "\t", out)
      printf "%s", out; found = 1
    }
    END { exit !found }' "$FAKE_DPKG_DB" ||
    { echo "dpkg-query: no packages found matching $pattern" >&2; status=1; }
done
exit $status'''

FAKE_SHELL = {
    "dpkg": '''case "$1" in
  --print-architecture) echo "$FAKE_NATIVE_ARCH" ;;
  --print-foreign-architectures) printf '%s\\n' $FAKE_FOREIGN_ARCHS ;;
  *) echo "fake dpkg: unexpected $*" >&2; exit 2 ;;
esac''',
    # Chatty as dpkg is; FAKE_APT_FAIL makes the install fail. A simulated
    # install lists each package asked for and FAKE_APT_NEEDS more it needs.
    "apt-get": '''echo "${FAKE_AS_ROOT:+sudo }apt-get $*" >> "$FAKE_LOG"
if [ "$2" = -s ]; then
  for a in "$@"; do case "$a" in -*|install) ;; *) echo "Inst $a (1.0 fake)" ;; esac; done
  for n in $(seq 1 "${FAKE_APT_NEEDS:-0}"); do echo "Inst libneeded$n (1.0 fake)"; done
  exit 0
fi
echo "Unpacking fake-package (1.0) ..."
if [ "$1" = install ] && [ "${*/--download-only}" = "$*" ] && [ -n "${FAKE_APT_FAIL:-}" ]; then echo "E: fake failure" >&2; exit 100; fi''',
    # FAKE_SUDO=refuse: a user sudo does not let in without a password.
    "sudo": '''while [ "${1#-}" != "$1" ]; do shift; done
if [ "${FAKE_SUDO:-}" = refuse ]; then echo "sudo: a password is required" >&2; exit 1; fi
[ $# -gt 0 ] || exit 0
FAKE_AS_ROOT=1 exec "$@"''',
    "id": '''case "$1" in
  -u) echo "$FAKE_UID" ;;
  -un) echo fake ;;
  *) echo "fake id: unexpected $*" >&2; exit 2 ;;
esac''',
}


def listed_packages(script, name="debian-packages.txt"):
    packages = []
    for line in (Path(script).parent / name).read_text().splitlines():
        name = line.split("#", 1)[0].strip()
        if name:
            packages.append(name)
    return packages


def machine(packages, native, foreign):
    """Every listed package installed for the native architecture, every
    third one architecture-independent instead, libraries also installed
    for the foreign one, and the rest known there but not installed, as
    dpkg reports them once a second architecture is enabled."""
    db = {}
    for n, name in enumerate(packages):
        if n % 3 == 2:
            db[(name, "all")] = "install ok installed"
            continue
        db[(name, native)] = "install ok installed"
        db[(name, foreign)] = "install ok installed" if name.startswith("lib") else "unknown ok not-installed"
    return db


def case_missing(name):
    def change(db, native, foreign):
        for key in [k for k in db if k[0] == name]:
            del db[key]
    return change


def case_status(name, status, arch=None):
    def change(db, native, foreign):
        key = next(k for k in db if k[0] == name and k[1] in (arch or native, "all"))
        db[key] = status
    return change


def case_foreign_only(name):
    def change(db, native, foreign):
        for key in [k for k in db if k[0] == name]:
            del db[key]
        db[(name, foreign)] = "install ok installed"
    return change


def install_calls(packages, as_root=False):
    prefix = "" if as_root else "sudo "
    names = " ".join(packages)
    return [prefix + "apt-get update -qq",
            "apt-get install -s --no-install-recommends " + names,
            prefix + "apt-get install -y -qq --download-only --no-install-recommends " + names,
            prefix + "apt-get install -y -qq --no-install-recommends " + names]


def cases(packages):
    lib = next(p for p in packages if p.startswith("lib"))
    plain = next(p for n, p in enumerate(packages) if n % 3 != 2 and not p.startswith("lib"))
    indep = packages[2]
    last = packages[-1]
    # (description, native, foreign, change, uid, calls expected)
    return [
        ("two architectures, everything installed", "amd64", "i386", None, 1000, []),
        ("two architectures on another native one", "arm64", "armhf", None, 1000, []),
        ("one package missing", "amd64", "i386", case_missing(last), 1000, install_calls([last])),
        ("an architecture-independent package missing", "amd64", "i386", case_missing(indep), 1000,
         install_calls([indep])),
        ("two missing, as root: no sudo", "amd64", "i386",
         lambda db, n, f: (case_missing(last)(db, n, f), case_missing(plain)(db, n, f)), 0,
         install_calls([plain, last], as_root=True)),
        ("a library installed only for the foreign architecture", "amd64", "i386",
         case_foreign_only(lib), 1000, install_calls([lib])),
        ("removed with its configuration files left", "amd64", "i386",
         case_status(plain, "deinstall ok config-files"), 1000, install_calls([plain])),
        ("half installed", "amd64", "i386", case_status(lib, "install reinstreq half-installed"), 1000,
         install_calls([lib])),
        ("a held package is installed", "amd64", "i386", case_status(plain, "hold ok installed"), 1000, []),
    ]


def list_cases(script):
    """Cases of the lists given, what the script says and a failing install,
    on a machine that has every package of both lists:
    (description, arguments, missing packages, FAKE_APT_FAIL, status, calls)."""
    here = Path(script).parent
    run_list, test_list = str(here / "debian-packages.txt"), str(here / "test-packages.txt")
    run_only = listed_packages(script)
    test_only = [p for p in listed_packages(script, "test-packages.txt") if p not in run_only]
    return [
        ("what testing adds is not installed for a run", [], [test_only[0]], False, 0, []),
        ("what testing adds, from its list", [run_list, test_list], [test_only[0]], False, 0,
         install_calls([test_only[0]])),
        ("missing from both lists: one install, in the lists' order",
         [test_list, run_list], [run_only[-1], test_only[-1]], False, 0,
         install_calls([test_only[-1], run_only[-1]])),
        ("a package on both lists is asked for once", [run_list, run_list], [run_only[0]], False, 0,
         install_calls([run_only[0]])),
        ("a second list that is not there", [run_list, "/nonexistent/list.txt"], [run_only[0]], False,
         2, []),
        ("a failing install", [], [run_only[0]], True, 100, install_calls([run_only[0]])),
    ]


# The packages a simulated install says they need besides those asked for.
NEEDS = 3


def fake_env(tmp, native, foreign, uid, path=None, **extra):
    env = dict(os.environ, PATH=path or f"{tmp / 'bin'}{os.pathsep}{os.environ.get('PATH', '')}",
               FAKE_DPKG_DB=str(tmp / "db"), FAKE_NATIVE_ARCH=native, FAKE_FOREIGN_ARCHS=foreign,
               FAKE_LOG=str(tmp / "log"), FAKE_UID=str(uid), FAKE_APT_NEEDS=str(NEEDS),
               TMPDIR=str(tmp / "tmp"))
    for name in ("FAKE_AS_ROOT", "FAKE_APT_FAIL", "FAKE_SUDO"):
        env.pop(name, None)
    env.update(extra)
    return env


def run_script(script, tmp, db, args, env):
    """Runs the script; (the run, apt's calls, its log's text or None, what it
    left in TMPDIR)."""
    (tmp / "db").write_text("".join(f"{n} {a} {s}\n" for (n, a), s in db.items()))
    (tmp / "log").write_text("")
    apt_log = tmp / "logs" / "install-deps.log"
    shutil.rmtree(tmp / "logs", ignore_errors=True)
    shutil.rmtree(tmp / "tmp", ignore_errors=True)
    (tmp / "tmp").mkdir()
    run = subprocess.run(["bash", script, "--log", str(apt_log)] + args, env=env, capture_output=True,
                         text=True, timeout=60)
    calls = (tmp / "log").read_text().splitlines()
    logged = apt_log.read_text() if apt_log.exists() else None
    return run, calls, logged, sorted((tmp / "tmp").iterdir())


def install_problems(run, calls, logged, left, missing, apt_fails, want):
    """What is wrong with what an install that was to be made said and left."""
    problems = []
    if calls != want:
        problems.append(f"apt-get calls {calls}, want {want}")
    if left:
        problems.append(f"left files in TMPDIR: {left}")
    if not want:
        return problems
    lines = run.stdout.splitlines()
    if [l for l in lines if not l.startswith("install-deps.sh: ")] or "Unpacking" in run.stdout:
        problems.append(f"apt's own lines reached the output: {run.stdout!r}")
    count = (f"installing {len(missing)} missing package{'' if len(missing) == 1 else 's'}, "
             f"{len(missing) + NEEDS} in all")
    if not any(count in l for l in lines):
        problems.append(f"no line says {count!r}: {run.stdout!r}")
    if logged is None or "Unpacking" not in logged:
        problems.append(f"apt's whole output is not kept in the log: {logged!r}")
    if apt_fails:
        if "E: fake failure" not in (logged or "") or "install-deps.log" not in run.stderr:
            problems.append(f"the failure does not name the log of apt's output: {run.stderr.strip()!r}")
    elif "install-deps.log" not in lines[-1]:
        problems.append(f"the last line does not name the log: {lines[-1]!r}")
    return problems


def run_list_case(script, tmp, description, args, missing, apt_fails, want_status, want):
    packages = listed_packages(script) + listed_packages(script, "test-packages.txt")
    db = machine(packages, "amd64", "i386")
    for name in missing:
        case_missing(name)(db, "amd64", "i386")
    tmp = Path(tmp)
    env = fake_env(tmp, "amd64", "i386", 1000, **({"FAKE_APT_FAIL": "1"} if apt_fails else {}))
    run, calls, logged, left = run_script(script, tmp, db, args, env)
    problems = []
    if run.returncode != want_status:
        problems.append(f"exit status {run.returncode}, want {want_status}; stderr: {run.stderr.strip()}")
    if want_status == 2 and "/nonexistent/list.txt" not in run.stderr:
        problems.append(f"the missing list is not named: {run.stderr.strip()!r}")
    problems += install_problems(run, calls, logged, left, missing, apt_fails, want)
    return [f"{description}: {p}" for p in problems]


def run_case(script, packages, tmp, description, native, foreign, change, uid, want):
    db = machine(packages, native, foreign)
    if change:
        change(db, native, foreign)
    tmp = Path(tmp)
    run, calls, logged, left = run_script(script, tmp, db, [], fake_env(tmp, native, foreign, uid))
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}, stderr: {run.stderr.strip()}")
    if not want and (run.stdout or run.stderr):
        problems.append(f"said something with nothing to install: {(run.stdout + run.stderr).strip()}")
    missing = want[-1].split("--no-install-recommends ", 1)[1].split() if want else []
    problems += install_problems(run, calls, logged, left, missing, False, want)
    return [f"{description}: {p}" for p in problems]


def no_root_cases(tmp):
    """(description, PATH, FAKE_SUDO, what the line must say)."""
    tmp = Path(tmp)
    return [
        ("no sudo on PATH", str(tmp / "bin-no-sudo"), None, "sudo is not installed"),
        # Without a terminal sudo cannot ask for the password it needs.
        ("a sudo that wants a password, and no terminal", None, "refuse",
         "sudo needs a password and there is no terminal"),
    ]


def run_no_root_case(script, packages, tmp, description, path, sudo, reason):
    """Two packages missing, an ordinary user, and no way to root: one line
    saying what needs root, why it cannot be had, what to do and which
    packages; no apt at all, and no log."""
    db = machine(packages, "amd64", "i386")
    missing = [packages[0], packages[-1]]
    for name in missing:
        case_missing(name)(db, "amd64", "i386")
    tmp = Path(tmp)
    env = fake_env(tmp, "amd64", "i386", 1000, path=path, **({"FAKE_SUDO": sudo} if sudo else {}))
    run, calls, logged, left = run_script(script, tmp, db, [], env)
    problems = []
    lines = run.stderr.splitlines()
    if run.returncode != 1:
        problems.append(f"exit status {run.returncode}, want 1")
    if len(lines) != 1 or run.stdout:
        problems.append(f"not one line: stdout {run.stdout!r}, stderr {run.stderr!r}")
    else:
        for part in ["these 2 packages are missing", "needs root", reason, "run this as root"] + missing:
            if part not in lines[0]:
                problems.append(f"the line does not say {part!r}: {lines[0]!r}")
    if calls or logged is not None or left:
        problems.append(f"apt ran or left something: calls {calls}, log {logged!r}, TMPDIR {left}")
    return [f"{description}: {p}" for p in problems]


def main():
    args = arguments(__doc__, "install_deps_test.py: needs the install script", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    script = sys.argv[1]
    packages = listed_packages(script)
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        bin_dir = Path(tmp) / "bin"
        bin_dir.mkdir()
        for name, body in dict(FAKE_SHELL, **{"dpkg-query": FAKE_DPKG_QUERY}).items():
            (bin_dir / name).write_text(f"#!/usr/bin/env bash\n{body}\n")
        for fake in bin_dir.iterdir():
            fake.chmod(0o755)
        for case in cases(packages):
            failures += run_case(script, packages, tmp, *case)
        for case in list_cases(script):
            failures += run_list_case(script, tmp, *case)
        path_without(Path(tmp) / "bin-no-sudo", bin_dir, {"sudo"})
        for case in no_root_cases(tmp):
            failures += run_no_root_case(script, packages, tmp, *case)
    count = len(cases(packages)) + len(list_cases(script)) + len(no_root_cases(tmp))
    return report(failures, f"all {count} cases passed")


if __name__ == "__main__":
    sys.exit(main())

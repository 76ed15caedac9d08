#!/usr/bin/env python3
"""Runs scripts/install-deps.sh against a faked package database: fake
dpkg, dpkg-query, apt-get, sudo and id on PATH in a temporary directory.
Each case says which packages the script must install, through sudo or not;
nothing real is ever queried or installed.

    install_deps_test.py SCRIPT
"""
import os
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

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
    "apt-get": 'echo "${FAKE_AS_ROOT:+sudo }apt-get $*" >> "$FAKE_LOG"',
    "sudo": 'FAKE_AS_ROOT=1 exec "$@"',
    "id": '[ "$1" = -u ] && echo "$FAKE_UID" || { echo "fake id: unexpected $*" >&2; exit 2; }',
}


def listed_packages(script):
    packages = []
    for line in (Path(script).parent / "debian-packages.txt").read_text().splitlines():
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
    return [prefix + "apt-get update -qq",
            prefix + "apt-get install -y -qq --no-install-recommends " + " ".join(packages)]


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


def run_case(script, packages, tmp, description, native, foreign, change, uid, want):
    db = machine(packages, native, foreign)
    if change:
        change(db, native, foreign)
    tmp = Path(tmp)
    (tmp / "db").write_text("".join(f"{n} {a} {s}\n" for (n, a), s in db.items()))
    log = tmp / "log"
    log.write_text("")
    env = dict(os.environ, PATH=f"{tmp / 'bin'}{os.pathsep}{os.environ.get('PATH', '')}",
               FAKE_DPKG_DB=str(tmp / "db"), FAKE_NATIVE_ARCH=native, FAKE_FOREIGN_ARCHS=foreign,
               FAKE_LOG=str(log), FAKE_UID=str(uid))
    env.pop("FAKE_AS_ROOT", None)
    run = subprocess.run(["bash", script], env=env, capture_output=True, text=True, timeout=60)
    calls = log.read_text().splitlines()
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}, stderr: {run.stderr.strip()}")
    if calls != want:
        problems.append(f"apt-get calls {calls}, want {want}")
    if not want and (run.stdout or run.stderr):
        problems.append(f"said something with nothing to install: {(run.stdout + run.stderr).strip()}")
    return [f"{description}: {p}" for p in problems]


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 2:
        print("install_deps_test.py: needs the install script (try --help)", file=sys.stderr)
        return 2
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
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failed" if failures else f"all {len(cases(packages))} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

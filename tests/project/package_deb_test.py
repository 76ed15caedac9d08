#!/usr/bin/env python3
"""scripts/package-deb.sh --test with fakes of the package build, lintian,
piuparts, sudo and id, from a copy of the sources: as root, as a user sudo
lets in, as one it does not, and as one without sudo. Root is asked for
only for piuparts (never for the user's own folders); where it cannot be
had, or --no-piuparts asks, piuparts is left out with one line that says
so, and the rest (the build, lintian, the test as installed) still runs and
passes.

    package_deb_test.py SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from check_run import arguments, path_without, report

LOGGED = '''#!/usr/bin/env bash
echo "${FAKE_AS_ROOT:+sudo }NAME $*" >> "$FAKE_LOG"
'''
FAKES = {
    # Writes the two packages beside the source folder, as the real one does.
    "dpkg-buildpackage": LOGGED + '''version="$(dpkg-parsechangelog -S Version)"
for p in $(sed -n 's/^Package: *//p' debian/control); do
  touch "../${p}_${version}_$(dpkg --print-architecture).deb"
done''',
    "lintian": LOGGED,
    # Saves the base as asked, as root would.
    "piuparts": LOGGED + '''for a in "$@"; do case "$a" in --save=*) touch "${a#--save=}" ;; esac; done''',
    "sudo": '''while [ "${1#-}" != "$1" ]; do shift; done
if [ "${FAKE_SUDO:-}" = refuse ]; then echo "sudo: a password is required" >&2; exit 1; fi
[ $# -gt 0 ] || exit 0
echo "as root: $*" >> "$FAKE_LOG"
FAKE_AS_ROOT=1 exec "$@"''',
    "id": '''case "$1" in
  -u) if [ -n "${FAKE_AS_ROOT:-}" ]; then echo 0; else echo "$FAKE_UID"; fi ;;
  -un) echo fake ;;
  *) exec /usr/bin/id "$@" ;;
esac''',
}
# In the copy: what the real ones would install, test and ask of the
# machine's apt lists.
REPLACED = {
    "scripts/install-deps.sh": "#!/usr/bin/env bash\nexit 0\n",
    "scripts/piuparts_mirror.py": "print('--mirror=http://archive.invalid/debian main')\n",
    "tests/packaging/test_package.py": "import os, sys\n"
    "open(os.environ['FAKE_LOG'], 'a').write('test_package.py %s\\n' % ' '.join(sys.argv[1:]))\n",
}


def cases():
    """(description, uid, sudo: None for none on PATH, "ok" or "refuse",
    options, piuparts run with sudo / without / not at all, what the last
    line says)."""
    return [
        ("root", 0, None, [], "without", "piuparts passed"),
        ("a user sudo lets in", 1000, "ok", [], "with", "piuparts passed"),
        ("a user sudo asks a password of, and no terminal", 1000, "refuse", [], None,
         "piuparts left out: it needs root, but sudo needs a password and there is no terminal"),
        ("a user without sudo", 1000, None, [], None,
         "piuparts left out: it needs root, but sudo is not installed"),
        ("--no-piuparts, as root", 0, None, ["--no-piuparts"], None,
         "piuparts left out (--no-piuparts)"),
    ]


def run_case(copy, tmp, description, uid, sudo, options, piuparts, last):
    log = tmp / "log"
    log.write_text("")
    shutil.rmtree(copy / "build-deb", ignore_errors=True)
    shutil.rmtree(copy / "dist", ignore_errors=True)
    env = dict(os.environ, FAKE_LOG=str(log), FAKE_UID=str(uid),
               PATH=str(tmp / ("path-" + ("no-sudo" if sudo is None else "sudo"))))
    env.pop("FAKE_AS_ROOT", None)
    env.pop("FAKE_SUDO", None)
    if sudo == "refuse":
        env["FAKE_SUDO"] = "refuse"
    # A run before this one left the piuparts base, which is made afresh.
    base = copy / "build-deb" / "piuparts-base"
    base.mkdir(parents=True)
    (base / "key").write_text("another key\n")
    run = subprocess.run(["bash", str(copy / "scripts" / "package-deb.sh"), "--test"] + options,
                         env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                         timeout=120)
    calls = log.read_text().splitlines()
    lines = run.stdout.splitlines()
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}; stderr: {run.stderr.strip()}")
    for step in ("dpkg-buildpackage", "lintian", "test_package.py"):
        if not any(c.startswith(step) for c in calls):
            problems.append(f"{step} did not run: {calls}")
    runs = [c for c in calls if "piuparts --tmpdir" in c and not c.startswith("as root: ")]
    # piuparts tests each package of debian/control once.
    packages = len(re.findall(r"^Package:", (copy / "debian" / "control").read_text(), re.M))
    want = {"with": packages, "without": packages, None: 0}[piuparts]
    if len(runs) != want or any(c.startswith("sudo ") != (piuparts == "with") for c in runs):
        problems.append(f"piuparts runs {runs}, want {want} {piuparts or ''} sudo")
    # Root for piuparts and for removing the chroots it leaves, and nothing
    # else (but the harmless probe of whether sudo serves).
    chroots = f"rm -rf --one-file-system {copy / 'build-deb' / 'piuparts'}"
    rooted = [c for c in calls if c.startswith("as root: ")
              and not c.startswith("as root: piuparts ")
              and c not in ("as root: " + chroots, "as root: true")]
    if rooted:
        problems.append(f"root asked for besides piuparts: {rooted}")
    if not lines or last not in lines[-1]:
        problems.append(f"the last line does not say {last!r}: {run.stdout!r}")
    if "piuparts left out" in last and (len([l for l in lines if "left out" in l]) != 1
                                        or run.stderr.strip()):
        problems.append(f"not one line for what was left out: {run.stdout!r} {run.stderr!r}")
    return [f"{description}: {p}" for p in problems]


def main():
    args = arguments(__doc__, "package_deb_test.py: needs the source folder", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    source = Path(args[0]).resolve()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        copy = tmp / "sources"
        for part in ("scripts", "debian", "tests/packaging"):
            shutil.copytree(source / part, copy / part)
        for path, text in REPLACED.items():
            (copy / path).write_text(text)
        fakes = tmp / "fakes"
        fakes.mkdir()
        for name, body in FAKES.items():
            (fakes / name).write_text(body.replace("NAME", name))
            (fakes / name).chmod(0o755)
        path_without(tmp / "path-sudo", fakes, set())
        path_without(tmp / "path-no-sudo", fakes, {"sudo"})
        for case in cases():
            failures += run_case(copy, tmp, *case)
    return report(failures, f"all {len(cases())} cases passed")


if __name__ == "__main__":
    sys.exit(main())

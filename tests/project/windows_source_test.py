#!/usr/bin/env python3
"""scripts/build-windows.sh fetching freeglut's source package, against a
fake apt (apt-get, apt-cache, apt-config) that keeps a made-up machine's
configuration and lists in a temporary folder and honours apt's Dir
options as the real one does. The script is stopped at its first build
step (a fake cmake that fails), after the fetch.

    windows_source_test.py SCRIPTS_DIR

Each run must leave the machine's apt configuration and lists as they
were, fetch the source, and use the machine's own setup when it already
has source entries.
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from check_run import arguments, report

ARCHIVE = "http://archive.example/debian"

# The Dir options given, else the machine's; a deb-src entry in the source
# files read makes "update" write a source index into the lists.
FAKE_APT = r'''#!/usr/bin/env bash
tool="$(basename "$0")"
echo "$tool $*" >> "$FAKE_LOG"
lists="$FAKE_MACHINE/lists" parts="$FAKE_MACHINE/etc/sources.list.d" list="$FAKE_MACHINE/etc/sources.list"
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -o) case "$2" in
          Dir::State::Lists=*) lists="${2#*=}" ;;
          Dir::Etc::SourceParts=*) parts="${2#*=}" ;;
          Dir::Etc::SourceList=*) list="${2#*=}" ;;
          Dir::Cache=*) ;;
          *) echo "fake $tool: unexpected option $2" >&2; exit 2 ;;
        esac
        shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
case "$tool ${args[0]}" in
  "apt-config shell") echo "sl='$FAKE_MACHINE/etc/sources.list'"; echo "sp='$FAKE_MACHINE/etc/sources.list.d/'" ;;
  "apt-get download") echo "'ARCHIVE/pool/main/f/freeglut/libglut-dev_3.4.0-1_amd64.deb' libglut-dev_3.4.0-1_amd64.deb 1 SHA256:0" ;;
  "apt-get update")
    mkdir -p "$lists" 2>/dev/null && touch "$lists/written" 2>/dev/null ||
      { echo "E: cannot write $lists" >&2; exit 100; }
    if cat "$list" "$parts"/*.sources "$parts"/*.list 2>/dev/null | grep -q 'deb-src'; then
      echo "Version: 3.4.0-1" > "$lists/freeglut-sources"
    fi ;;
  "apt-cache showsrc") cat "$lists/freeglut-sources" 2>/dev/null || true ;;
  "apt-get source")
    [ -f "$lists/freeglut-sources" ] || { echo "E: no source package" >&2; exit 100; }
    mkdir -p freeglut-3.4.0 && touch freeglut-3.4.0/CMakeLists.txt ;;
  *) echo "fake $tool: unexpected ${args[*]}" >&2; exit 2 ;;
esac
'''.replace("ARCHIVE", ARCHIVE)

FAKE_CMAKE = '''#!/usr/bin/env bash
echo "cmake $*" >> "$FAKE_LOG"
exit 1
'''
FAKE_OK = '''#!/usr/bin/env bash
echo "{name} $*" >> "$FAKE_LOG"
'''

MACHINE_ENTRY = ("Types: deb\nURIs: %s\nSuites: bookworm\nComponents: main\n"
                 "Signed-By: /usr/share/keyrings/k.gpg\n" % ARCHIVE)


def snapshot(folder):
    return {str(p.relative_to(folder)): p.read_bytes() if p.is_file() else None
            for p in sorted(Path(folder).rglob("*"))}


def main():
    args = arguments(__doc__, "windows_source_test.py: needs the scripts folder", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    scripts = Path(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        tree, bin_dir, machine, log = tmp / "tree", tmp / "bin", tmp / "machine", tmp / "log"
        (tree / "scripts").mkdir(parents=True)
        (tree / "cmake").mkdir()
        (tree / "cmake" / "mingw-w64-x86_64.cmake").write_text("")
        for name in ("build-windows.sh", "common.sh", "apt_source_entries.py"):
            shutil.copy(scripts / name, tree / "scripts" / name)
        bin_dir.mkdir()
        fakes = {bin_dir / "apt-get": FAKE_APT, bin_dir / "apt-cache": FAKE_APT,
                 bin_dir / "apt-config": FAKE_APT, bin_dir / "cmake": FAKE_CMAKE,
                 bin_dir / "x86_64-w64-mingw32-gcc-win32": FAKE_OK.format(name="gcc"),
                 bin_dir / "sudo": '#!/usr/bin/env bash\necho "sudo $*" >> "$FAKE_LOG"\nexec "$@"\n',
                 tree / "scripts" / "install-deps.sh": FAKE_OK.format(name="install-deps.sh")}
        for path, text in fakes.items():
            path.write_text(text)
            path.chmod(0o755)

        def run(what, machine_has_sources, want_private, want_update):
            shutil.rmtree(machine, ignore_errors=True)
            (machine / "etc" / "sources.list.d").mkdir(parents=True)
            (machine / "etc" / "sources.list").write_text("")
            (machine / "etc" / "sources.list.d" / "debian.sources").write_text(
                MACHINE_ENTRY + ("\nTypes: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\n" % ARCHIVE
                                 if machine_has_sources else ""))
            (machine / "lists").mkdir()
            if machine_has_sources:
                (machine / "lists" / "freeglut-sources").write_text("Version: 3.4.0-1\n")
            before = snapshot(machine)
            log.write_text("")
            env = dict(os.environ, PATH=f"{bin_dir}{os.pathsep}{os.environ['PATH']}",
                       FAKE_LOG=str(log), FAKE_MACHINE=str(machine))
            done = subprocess.run(["bash", str(tree / "scripts" / "build-windows.sh"), "--no-zip"],
                                  env=env, capture_output=True, text=True, timeout=60)
            calls = log.read_text().splitlines()
            problems = []
            if snapshot(machine) != before:
                problems.append("the machine's apt configuration or lists changed: %s"
                                % sorted(set(snapshot(machine).items()) ^ set(before.items())))
            fetched = [c for c in calls if c.startswith("apt-get") and " source " in c]
            if not fetched or not any("freeglut-3.4.0" in c for c in calls if c.startswith("cmake")):
                problems.append("no source fetched and built; stderr %r" % done.stderr.strip())
            private = [c for c in calls if c.startswith(("apt-get", "apt-cache")) and "Dir::State::Lists" in c]
            if bool(private) != want_private:
                problems.append("private apt lists %s, want %s" % ("used" if private else "not used",
                                                                   want_private))
            updates = [c for c in calls if c.startswith("apt-get") and " update" in c]
            if bool(updates) != want_update:
                problems.append("lists read %s, want %s" % ("again" if updates else "not", want_update))
            if any(c.startswith("sudo ") for c in calls):
                problems.append("root asked for: %s" % [c for c in calls if c.startswith("sudo ")])
            failures.extend("%s: %s" % (what, p) for p in problems)

        # (what, machine has source entries, private lists wanted, update wanted)
        cases = [("no source entries on the machine", False, True, True),
                 ("the next build keeps the private lists", False, True, False),
                 ("source entries on the machine", True, False, False)]
        for case in cases:
            run(*case)
    return report(failures, "all %d runs as wanted" % len(cases))


if __name__ == "__main__":
    sys.exit(main())

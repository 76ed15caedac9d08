#!/usr/bin/env python3
"""scripts/fuzz.sh --runs with fake cmake, ctest and fuzz targets: the
executions it reports are the workers' own final statistics added up, a
worker that stops on a find fails the run and keeps the grown corpus as it
was, a clean run leaves the minimised inputs beyond the seeds in
fuzz/grown/<target>/, a TERM stops it early and still counts and
minimises, and wrong arguments exit with 2.

    fuzz_runs_test.py SCRIPTS_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from check_run import arguments, report

# ctest --show-only=json-v1: one bounded test a target, run by the fake
# fuzzer, with a work corpus in the build folder.
FAKE_CTEST = r'''#!/usr/bin/env python3
import json, os, sys
build = sys.argv[sys.argv.index("--test-dir") + 1]
tree = os.environ["FAKE_TREE"]
tests = [{"name": "fuzz_%s_bounded" % t,
          "command": [os.environ["FAKE_FUZZER"], "-max_total_time=25", "-print_final_stats=1",
                      "-max_len=10", os.path.join(build, "corpus", t),
                      os.path.join(tree, "fuzz", "corpus", t)]}
         for t in ("replay", "texture")]
print(json.dumps({"tests": tests}))
'''

# A fuzz target: -runs=K reports K executions (K - 1 when FAKE_SHORT is
# set, as a worker that read its corpus first might), or stops on a find
# when its work corpus holds a file named "find"; -merge=1 puts every input
# of the later folders into the first but the old grown one, which the new
# ones are taken to cover.
FAKE_FUZZER = r'''#!/usr/bin/env python3
import os, shutil, sys
args = sys.argv[1:]
dirs = [a for a in args if not a.startswith("-")]
if "-merge=1" in args:
    for d in dirs[1:]:
        for name in sorted(os.listdir(d)):
            if name != "old-input":
                shutil.copy(os.path.join(d, name), os.path.join(dirs[0], name))
    sys.exit(0)
if "-max_total_time=25" in args:
    sys.exit("the time limit reached a run to a number of executions")
runs = int(next(a for a in args if a.startswith("-runs="))[len("-runs="):])
if os.environ.get("FAKE_SLOW"):
    # Runs until interrupted, then says so as libFuzzer does, with 3 executions.
    import signal, time
    def interrupted(*_):
        print("==1== libFuzzer: run interrupted; exiting")
        print("stat::number_of_executed_units: 3")
        sys.stdout.flush()
        os._exit(0)
    signal.signal(signal.SIGINT, interrupted)
    open(os.path.join(dirs[0], "new-%d" % os.getpid()), "w").write("x")
    open(os.path.join(os.environ["FAKE_STARTED"], str(os.getpid())), "w").close()
    time.sleep(60)
    sys.exit("not interrupted")
if os.path.exists(os.path.join(dirs[0], "find")):
    print("==1== ERROR: AddressSanitizer: heap-buffer-overflow")
    sys.exit(1)
open(os.path.join(dirs[0], "new-%d" % os.getpid()), "w").write("x")
print("stat::number_of_executed_units: %d" % (runs - (1 if os.environ.get("FAKE_SHORT") else 0)))
print("stat::average_exec_per_sec:     100")
'''

FAKE_QUIET = "#!/bin/sh\nexit 0\n"

# (arguments, set-up, status, what the output must hold, what fuzz/grown/replay holds after)
CASES = [
    (["--runs", "10", "--workers", "3", "--target", "replay"], "", 0,
     ["fuzz replay: 3 workers, 4 executions each", "fuzz replay: 12 executions in all"], "3 new"),
    (["--runs", "10", "--workers", "3", "--target", "replay"], "short", 0,
     ["fuzz replay: 9 executions in all"], "3 new"),
    (["--runs", "7", "--workers", "2"], "", 0,
     ["fuzz replay: 8 executions in all", "fuzz texture: 8 executions in all"], "2 new"),
    (["--runs", "10", "--workers", "2", "--target", "replay"], "find", 1,
     ["stopped on a find"], "old"),
    # A TERM to the script once both workers run: their executions so far,
    # the corpus minimised, and the texture target not started.
    (["--runs", "10", "--workers", "2"], "interrupt", 130,
     ["fuzz replay: 6 executions in all, stopped early by an interrupt"], "2 new"),
    (["--runs", "0"], "", 2, ["--runs needs a whole number of 1 or more"], "old"),
    (["--runs", "5", "--workers", "x"], "", 2, ["--workers needs a whole number of 1 or more"], "old"),
    (["--runs", "5", "--target", "sound"], "", 2, ["--target needs replay or texture"], "old"),
    (["--workers", "2"], "", 2, ["--workers and --target go with --runs"], "old"),
]


def grown_state(grown):
    names = sorted(os.listdir(grown)) if grown.is_dir() else []
    if names == ["old-input"]:
        return "old"
    if "seed.txt" in names or "old-input" in names:
        return "the seeds or the old input kept: %s" % names
    return "%d new" % len(names) if all(n.startswith("new-") for n in names) else str(names)


def main():
    args = arguments(__doc__, "fuzz_runs_test.py: needs the scripts folder", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    scripts_dir = Path(args[0])
    failures = []
    for case_args, setup, want_status, want_lines, want_grown in CASES:
        name = "fuzz.sh " + " ".join(case_args) + (" (%s)" % setup if setup else "")
        with tempfile.TemporaryDirectory() as tmp:
            tree, bin_dir = Path(tmp) / "tree", Path(tmp) / "bin"
            (tree / "scripts").mkdir(parents=True)
            bin_dir.mkdir()
            for script in ("fuzz.sh", "common.sh"):
                shutil.copy(scripts_dir / script, tree / "scripts" / script)
            for target in ("replay", "texture"):
                (tree / "fuzz" / "corpus" / target).mkdir(parents=True)
                (tree / "fuzz" / "corpus" / target / "seed.txt").write_text("seed")
                (tree / "fuzz" / "grown" / target).mkdir(parents=True)
                (tree / "fuzz" / "grown" / target / "old-input").write_text("old")
            build = tree / "build-fuzz"
            if setup == "find":
                (build / "fuzz" / "corpus" / "replay").mkdir(parents=True)
                (build / "fuzz" / "corpus" / "replay" / "find").write_text("boom")
            for tool, text in (("ctest", FAKE_CTEST), ("fuzzer", FAKE_FUZZER), ("cmake", FAKE_QUIET),
                               ("clang++", FAKE_QUIET)):
                (bin_dir / tool).write_text(text)
                (bin_dir / tool).chmod(0o755)
            env = dict(os.environ, PATH="%s%s%s" % (bin_dir, os.pathsep, os.environ.get("PATH", "")),
                       FAKE_TREE=str(tree), FAKE_FUZZER=str(bin_dir / "fuzzer"))
            env.pop("FAKE_SHORT", None)
            if setup == "short":
                env["FAKE_SHORT"] = "1"
            started = Path(tmp) / "started"
            started.mkdir()
            if setup == "interrupt":
                env.update(FAKE_SLOW="1", FAKE_STARTED=str(started))
            run = subprocess.Popen(["bash", str(tree / "scripts" / "fuzz.sh")] + case_args, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if setup == "interrupt":
                end = time.monotonic() + 30
                while len(os.listdir(started)) < 2 and time.monotonic() < end:
                    time.sleep(0.05)
                run.terminate()
            said = run.communicate(timeout=60)[0]
            if run.returncode != want_status:
                failures.append("%s: exit %d, want %d\n%s" % (name, run.returncode, want_status, said))
            for line in want_lines:
                if line not in said:
                    failures.append("%s: says nothing of '%s'\n%s" % (name, line, said))
            if setup == "interrupt" and "fuzz texture" in said:
                failures.append("%s: went on to the next target after the interrupt\n%s" % (name, said))
            got = grown_state(tree / "fuzz" / "grown" / "replay")
            if got != want_grown:
                failures.append("%s: fuzz/grown/replay holds %s, want %s" % (name, got, want_grown))
    return report(failures, "fuzz.sh --runs judged every case right")


if __name__ == "__main__":
    sys.exit(main())

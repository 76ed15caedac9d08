#!/usr/bin/env python3
"""Every test has a label, and every `ctest -L`/`-LE` selection written in
the README and docs/ (and the ones the test command uses) selects exactly
the tests it stands for, on the build tree under test.

    labels_test.py BUILD_DIR SOURCE_DIR [--sanitize]

--sanitize: the build is the sanitizer build. CTEST_COMMAND in the
environment names the ctest to run (default: ctest on PATH).

A suite below is a gtest program (all the tests discovered in it) or the
name of a test added by itself; names may use shell wildcards, and a name
starting with ! takes those tests out again.
"""
import fnmatch
import json
import os
import re
import subprocess
import sys
from pathlib import Path

from check_run import report

CTEST = os.environ.get("CTEST_COMMAND", "ctest")

SLOW = ["reliability.Valgrind", "project.ReproducibleBuild"]
SLOW_IN_THE_NORMAL_BUILD = ["reliability_soak_test"]  # the sanitizer build's soak is short

RELIABILITY = ["reliability_invariants_test", "reliability_soak_test", "reliability_fuzz_corpus_test",
               "reliability_texture_faults_test", "reliability_determinism_test",
               "reliability.StartupFaults", "reliability.Valgrind"]


def selections(sanitize):
    slow = SLOW + ([] if sanitize else SLOW_IN_THE_NORMAL_BUILD)
    return {
        "-L e2e": ["e2e.*", "reliability.StartupFaults"],
        "-L render": ["render_tests", "reliability_texture_faults_test", "golden_test", "render_tool_test",
                      "golden_gl_calls.*", "golden_gl_calls_recorder"],
        "-L reliability": RELIABILITY,
        "-L reliability -LE valgrind": RELIABILITY + ["!reliability.Valgrind"],
        "-L valgrind": ["reliability.Valgrind"],
        "-L soak": ["reliability_soak_test"],
        "-L determinism": ["reliability_determinism_test"],
        "-L fuzz-regression": ["reliability_fuzz_corpus_test"],
        "-L sim": ["sim_tests", "sim_no_allocation_test", "crmath_tests", "crmath_constants_are_generated"],
        "-L app": ["app_logic_tests", "app_recorder_tests"],
        "-L shell": ["shell_test"],
        "-L platform": ["platform_tests"],
        "-L saver": ["e2e.saver.*"],
        "-L tools": ["trace_*", "tools_*", "textures_test", "render_tool_test", "compare_tool_test",
                     "replay_tests", "video_tool_test"],
        "-L golden": ["golden_test", "golden_gl_calls.*"],
        "-L glu": ["glu.*", "glu_mipmaps_test"],
        "-L project": ["project.*"],
        "-L package": ["package.*"],
        "-L slow": slow,
        # The test command's own selections.
        "-LE no-sanitize": ["*", "!reliability.Valgrind", "!e2e.saver.Daemon"],
        "-LE slow": ["*"] + ["!" + name for name in slow],
        # Two -LE options exclude only what matches both: one alternation.
        "-LE no-sanitize|slow": ["*", "!reliability.Valgrind", "!e2e.saver.Daemon"] +
                                ["!" + name for name in slow],
    }


# Time-outs that matter: longer than ctest's default would hide a hang for
# 25 minutes, shorter would stop a healthy run.
TIMEOUTS = {"reliability_soak_test": 600, "reliability.Valgrind": 900}


def all_tests(build):
    shown = subprocess.run([CTEST, "--test-dir", build, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True)
    tests = {}
    for test in json.loads(shown.stdout)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        command = test.get("command", [])
        gtest = any(arg.startswith("--gtest_filter=") for arg in command)
        suite = os.path.basename(command[0]) if gtest else test["name"]
        tests[test["name"]] = (suite, properties)
    return tests


def expected_names(tests, suites):
    names = set()
    for pattern in suites:
        drop = pattern.startswith("!")
        matched = {n for n, (suite, _) in tests.items() if fnmatch.fnmatchcase(suite, pattern.lstrip("!"))}
        names = names - matched if drop else names | matched
    return names


def selected_names(build, options):
    listed = subprocess.run([CTEST, "--test-dir", build, "-N"] + options.split(),
                            capture_output=True, text=True, check=True)
    return {m.group(1) for m in re.finditer(r"^\s*Test\s+#\d+: (.+?)\s*$", listed.stdout, re.M)}


QUOTES = "'\""


def documented_selections(source):
    """The -L/-LE options of each code span or code line of the docs."""
    found = {}
    for doc in [source / "README.md"] + sorted((source / "docs").glob("**/*.md")):
        spans = []
        fenced = False
        for number, line in enumerate(doc.read_text().splitlines(), 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
            elif fenced or line.startswith("    "):
                spans.append((number, line))
            else:
                spans += [(number, span) for span in re.findall(r"`([^`]+)`", line)]
        for number, span in spans:
            options = re.findall(r"(?:^|\s)(-LE?)\s+(\"[^\"]*\"|'[^']*'|[^\s`]+)", span)
            if options:
                found.setdefault(" ".join(f"{o} {v.strip(QUOTES)}" for o, v in options),
                                 f"{doc.relative_to(source)}:{number}")
    return found


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    args = [a for a in sys.argv[1:] if a != "--sanitize"]
    if len(args) != 2:
        print("labels_test.py: needs the build and the source directory (try --help)", file=sys.stderr)
        return 2
    build, source = args[0], Path(args[1])
    wanted = selections("--sanitize" in sys.argv[1:])
    tests = all_tests(build)
    failures = []

    unlabelled = sorted(n for n, (_, p) in tests.items() if not p.get("LABELS"))
    if unlabelled:
        failures.append(f"{len(unlabelled)} tests have no label: {', '.join(unlabelled[:10])}")

    for options, where in sorted(documented_selections(source).items()):
        if options not in wanted:
            failures.append(f"{where}: `ctest {options}` is documented, but tests/project/labels_test.py "
                            "does not say what it must select")

    for options, suites in wanted.items():
        want = expected_names(tests, suites)
        got = selected_names(build, options)
        if not want:
            failures.append(f"ctest {options}: the table expects no test at all ({suites})")
        for label, names in (("misses", want - got), ("also selects", got - want)):
            if names:
                failures.append(f"ctest {options} {label} {len(names)}: {', '.join(sorted(names)[:8])}")

    for suite, seconds in TIMEOUTS.items():
        for name in expected_names(tests, [suite]):
            timeout = tests[name][1].get("TIMEOUT")
            if timeout != seconds:
                failures.append(f"{name}: time-out {timeout}, want {seconds}")

    return report(failures, f"{len(tests)} tests, all labelled; {len(wanted)} selections as documented")


if __name__ == "__main__":
    sys.exit(main())

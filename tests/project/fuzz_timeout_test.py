#!/usr/bin/env python3
"""The fuzz targets' ctest tests configured for runs of several lengths
(scripts/fuzz.sh --seconds N): each runs libFuzzer for N seconds and gives it
more than N seconds before ctest calls it a time-out. A fixed time-out ended
long runs with "Timeout" however well they went.

    fuzz_timeout_test.py SOURCE_DIR

Configures a clang build of the fuzz targets (nothing is built) in a
temporary directory; CMAKE_COMMAND and CTEST_COMMAND name the tools.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from check_run import arguments, report

# Seconds per target: the test command's, past the old fixed time-out, and
# the long run the reliability notes recommend.
SECONDS = [25, 150, 3600]
TARGETS = ["fuzz_replay_bounded", "fuzz_texture_bounded"]


def configure(source, build, seconds):
    env = dict(os.environ, CC="clang", CXX="clang++")
    done = subprocess.run(
        [os.environ.get("CMAKE_COMMAND", "cmake"), "-S", source, "-B", build,
         "-DTHALASSOR_FUZZ=ON", "-DTHALASSOR_SANITIZE=ON", "-DTHALASSOR_BUILD_TESTS=OFF",
         "-DTHALASSOR_BUILD_BENCHMARKS=OFF", "-DTHALASSOR_ICONS=OFF", "-DTHALASSOR_MANPAGES=OFF",
         "-DTHALASSOR_FUZZ_SECONDS=%d" % seconds],
        env=env, capture_output=True, text=True, timeout=300)
    return done


def fuzz_tests(build):
    """{name: (time-out, libFuzzer's -max_total_time)} of the fuzz tests.
    ctest shows a test's command only once its program exists: empty
    stand-ins take the place of the targets, which are not built."""
    for target in ("replay_fuzzer", "texture_fuzzer"):
        stand_in = os.path.join(build, "fuzz", target)
        if not os.path.exists(stand_in):
            with open(stand_in, "w"):
                pass
            os.chmod(stand_in, 0o755)
    done = subprocess.run([os.environ.get("CTEST_COMMAND", "ctest"), "--test-dir",
                           os.path.join(build, "fuzz"), "--show-only=json-v1"],
                          capture_output=True, text=True, timeout=60, check=True)
    tests = {}
    for test in json.loads(done.stdout)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        total = [a.split("=", 1)[1] for a in test["command"] if a.startswith("-max_total_time=")]
        tests[test["name"]] = (float(properties.get("TIMEOUT", 0)), int(total[0]) if total else None)
    return tests


def main():
    args = arguments(__doc__, "fuzz_timeout_test.py: needs the source folder", lambda a: len(a) == 1)
    if isinstance(args, int):
        return args
    if shutil.which("clang++") is None:
        print("fuzz_timeout_test.py: clang++ is missing (scripts/test-packages.txt lists it)",
              file=sys.stderr)
        return 1
    failures = []
    with tempfile.TemporaryDirectory(prefix="thalassor-fuzz-timeout-") as build:
        for seconds in SECONDS:
            done = configure(sys.argv[1], build, seconds)
            if done.returncode != 0:
                failures.append("--seconds %d: configuring failed: %s" % (seconds, done.stderr.strip()))
                continue
            tests = fuzz_tests(build)
            for name in TARGETS:
                if name not in tests:
                    failures.append("--seconds %d: no test %s (found %s)" % (seconds, name, sorted(tests)))
                    continue
                timeout, total = tests[name]
                if total != seconds:
                    failures.append("--seconds %d: %s runs libFuzzer for %s s" % (seconds, name, total))
                if timeout <= seconds:
                    failures.append("--seconds %d: %s times out after %g s, before libFuzzer stops"
                                    % (seconds, name, timeout))
    return report(failures, "all %d lengths passed" % len(SECONDS))


if __name__ == "__main__":
    sys.exit(main())

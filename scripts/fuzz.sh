#!/usr/bin/env bash
# Builds the two libFuzzer targets with clang (ASan + UBSan) in a build
# directory of their own and runs each for a bounded time as ctest tests.
#
#   scripts/fuzz.sh [--build-dir DIR] [--seconds N] [--werror]
#
# Defaults: DIR = build-fuzz beside the sources, N = 25 seconds per target.
# --werror: warnings are errors (THALASSOR_WERROR), as in the test command.
# New inputs collect in DIR/fuzz/corpus/<target>, crashes in
# DIR/fuzz/fuzz-artifacts/. For a long run, see docs/reliability.md.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$root/build-fuzz"
seconds=25
werror=OFF

usage() {
  script_help "$0"
}

while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --build-dir)
      [ $# -ge 2 ] || { echo "fuzz.sh: --build-dir needs a directory" >&2; exit 2; }
      build="$2"; shift 2 ;;
    --seconds)
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] ||
        { echo "fuzz.sh: --seconds needs a whole number of 1 or more" >&2; exit 2; }
      seconds="$2"; shift 2 ;;
    --werror) werror=ON; shift ;;
    *) echo "fuzz.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is missing; scripts/test-packages.txt lists it" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTHALASSOR_FUZZ=ON -DTHALASSOR_SANITIZE=ON -DTHALASSOR_BUILD_TESTS=OFF \
  -DTHALASSOR_BUILD_BENCHMARKS=OFF -DTHALASSOR_FUZZ_SECONDS="$seconds" -DTHALASSOR_WERROR="$werror"
cmake --build "$build" -j "$jobs" --target replay_fuzzer texture_fuzzer
log="$build/fuzz/last-run.log"
status=0
ctest --test-dir "$build/fuzz" -V -j 2 > "$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log"
else
  # The executions each target managed, for the reliability figures.
  grep -E 'stat::number_of_executed_units|stat::new_units_added' "$log" | sed 's/^1: /fuzz replay: /; s/^2: /fuzz texture: /' || true
  sed -n '/tests passed/,$p' "$log"
fi
exit "$status"

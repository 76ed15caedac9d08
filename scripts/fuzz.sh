#!/usr/bin/env bash
# Builds the two libFuzzer targets with clang (ASan + UBSan) in a build
# directory of their own and runs each for a bounded time as ctest tests,
# or, with --runs, each to a number of executions on several workers.
#
#   scripts/fuzz.sh [--build-dir DIR] [--seconds S] [--werror]
#   scripts/fuzz.sh --runs N [--workers W] [--target NAME]... [--build-dir DIR]
#
# Defaults: DIR = build-fuzz beside the sources, S = 25 seconds per target.
# --werror: warnings are errors (THALASSOR_WERROR), as in the test command.
# New inputs collect in DIR/fuzz/corpus/<target>, crashes in
# DIR/fuzz/fuzz-artifacts/.
#
# --runs N: run each target (replay, then texture; --target picks one, and
# may be repeated) until its workers have executed at least N inputs in all,
# with the bounded test's own options. W workers (default: one per core)
# each run libFuzzer for N/W inputs, sharing the work corpus; their logs
# are DIR/fuzz/long/<target>-<worker>.log. The script prints the executions
# the workers' final statistics add up to. When no worker found anything,
# the corpus is minimised (libFuzzer's -merge=1) into fuzz/grown/<target>/,
# the inputs that add coverage beyond the seeds of fuzz/corpus/<target>/;
# commit it. Ctrl-C (or a TERM) stops the workers early: their executions
# so far are added up, the corpus is minimised, and no further target runs.
# Exit status 1 if a worker found a fault (its input is in
# DIR/fuzz/fuzz-artifacts/), 2 for a wrong argument, 130 when stopped early.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$root/build-fuzz"
seconds=25
werror=OFF
runs=""
workers="$jobs"
targets=()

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
    --runs)
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] ||
        { echo "fuzz.sh: --runs needs a whole number of 1 or more" >&2; exit 2; }
      runs="$2"; shift 2 ;;
    --workers)
      [ $# -ge 2 ] && [[ "$2" =~ ^[1-9][0-9]*$ ]] ||
        { echo "fuzz.sh: --workers needs a whole number of 1 or more" >&2; exit 2; }
      workers="$2"; shift 2 ;;
    --target)
      [ $# -ge 2 ] && [[ "$2" =~ ^(replay|texture)$ ]] ||
        { echo "fuzz.sh: --target needs replay or texture" >&2; exit 2; }
      targets+=("$2"); shift 2 ;;
    *) echo "fuzz.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done

if [ -z "$runs" ] && { [ ${#targets[@]} -gt 0 ] || [ "$workers" != "$jobs" ]; }; then
  echo "fuzz.sh: --workers and --target go with --runs (try --help)" >&2
  exit 2
fi
[ ${#targets[@]} -gt 0 ] || targets=(replay texture)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is missing; scripts/test-packages.txt lists it" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTHALASSOR_FUZZ=ON -DTHALASSOR_SANITIZE=ON -DTHALASSOR_BUILD_TESTS=OFF \
  -DTHALASSOR_BUILD_BENCHMARKS=OFF -DTHALASSOR_FUZZ_SECONDS="$seconds" -DTHALASSOR_WERROR="$werror"
cmake --build "$build" -j "$jobs" --target replay_fuzzer texture_fuzzer

# The bounded test's command line for a target, one argument a line: the
# options have one home, fuzz/CMakeLists.txt.
test_command() {
  ctest --test-dir "$build/fuzz" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    if test["name"] == "fuzz_" + sys.argv[1] + "_bounded":
        print("\n".join(test["command"]))
' "$1"
}

# Sum of the executions the workers' final statistics report.
executions() {
  cat "$@" | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }'
}

long_run() {
  local target="$1" per=$(( (runs + workers - 1) / workers ))
  local -a command options dirs pids
  mapfile -t command < <(test_command "$target")
  [ ${#command[@]} -gt 0 ] || { echo "fuzz.sh: no bounded test for $target in $build/fuzz" >&2; exit 1; }
  # Options go on unchanged but for the time limit; the directories follow.
  local arg
  for arg in "${command[@]:1}"; do
    case "$arg" in
      -max_total_time=*) ;;
      -*) options+=("$arg") ;;
      *) dirs+=("$arg") ;;
    esac
  done
  local logs="$build/fuzz/long"
  mkdir -p "$logs" "${dirs[0]}"
  rm -f "$logs/$target"-*.log
  echo "fuzz $target: $workers workers, $per executions each"
  local i
  for ((i = 1; i <= workers; i++)); do
    "${command[0]}" "${options[@]}" -runs="$per" "${dirs[@]}" > "$logs/$target-$i.log" 2>&1 &
    pids+=("$!")
  done
  # Ctrl-C or a TERM stops the workers early; libFuzzer then still prints
  # its statistics, and says in its log that the run was interrupted.
  trap 'kill -INT "${pids[@]}" 2>/dev/null' INT TERM
  local found=0 stopped=0 code log
  for i in "${!pids[@]}"; do
    log="$logs/$target-$((i + 1)).log"
    while :; do
      code=0
      wait "${pids[$i]}" || code=$?
      # A wait cut short by the trap leaves the worker running.
      [ "$code" -gt 128 ] && kill -0 "${pids[$i]}" 2>/dev/null || break
    done
    if grep -q 'libFuzzer: run interrupted' "$log"; then
      stopped=1
    elif [ "$code" -ne 0 ]; then
      found=1
      echo "fuzz $target: worker $((i + 1)) stopped on a find; see $log" >&2
    fi
  done
  trap - INT TERM
  local total
  total="$(executions "$logs/$target"-*.log)"
  if [ "$stopped" -ne 0 ]; then
    echo "fuzz $target: $total executions in all, stopped early by an interrupt"
  else
    echo "fuzz $target: $total executions in all"
  fi
  if [ "$found" -ne 0 ]; then
    ls "$build/fuzz/fuzz-artifacts/" >&2
    return 1
  fi
  minimise "$target" "${command[0]}" "${options[@]}" -- "${dirs[@]}" || return 1
  [ "$stopped" -eq 0 ] || return 130
}

# The seeds plus the smallest set of other inputs that covers what they all
# cover; the other inputs become fuzz/grown/<target>/.
minimise() {
  local target="$1" fuzzer="$2"; shift 2
  local -a options
  while [ "$1" != "--" ]; do
    case "$1" in
      -print_final_stats=*|-runs=*) ;;
      *) options+=("$1") ;;
    esac
    shift
  done
  shift
  local seeds="$root/fuzz/corpus/$target" grown="$root/fuzz/grown/$target"
  local merged="$build/fuzz/merged/$target"
  rm -rf "$merged"
  mkdir -p "$merged" "$grown"
  cp "$seeds"/* "$merged"/
  local -a inputs=("$grown")
  local dir
  for dir in "$@"; do
    [ "$dir" = "$seeds" ] || [ "$dir" = "$grown" ] || inputs+=("$dir")
  done
  "$fuzzer" "${options[@]}" -merge=1 "$merged" "${inputs[@]}" > "$build/fuzz/long/$target-merge.log" 2>&1 ||
    { cat "$build/fuzz/long/$target-merge.log" >&2; return 1; }
  local file
  for file in "$seeds"/*; do rm -f "$merged/$(basename "$file")"; done
  rm -rf "$grown"
  mv "$merged" "$grown"
  echo "fuzz $target: fuzz/grown/$target holds $(find "$grown" -type f | wc -l) inputs beyond the seeds"
}

if [ -n "$runs" ]; then
  status=0
  for target in "${targets[@]}"; do
    long_run "$target" || status=$?
    [ "$status" -ne 130 ] || break
  done
  exit "$status"
fi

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

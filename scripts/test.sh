#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build, the
# drawing over OpenGL ES 2 (-DTHALASSOR_GL=ES2), an AddressSanitizer +
# UndefinedBehaviorSanitizer build, the Windows build under Wine, bounded
# fuzzing, then the Debian package tested as installed.
#
#   scripts/test.sh [--quick]
#
# --quick: the inner loop, everything but the slow cases: no memcheck run, no
# long soak, no build-twice check (the tests labelled slow), no fuzzing and no
# package. The three builds' other tests and the Windows stage still run.
# THALASSOR_SKIP_WINDOWS=1 leaves the Windows stage out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
quick=0

usage() {
  sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
}

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --help|-h) usage; exit 0 ;;
    *) echo "test.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done

# ctest on a build, leaving out the tests with any of the labels given. Two
# -LE options would leave out only what has both, so they become one pattern.
run_ctest() {
  local build="$1"; shift
  local labels=("$@")
  [ "$quick" -eq 0 ] || labels+=(slow)
  local exclude=()
  if [ "${#labels[@]}" -gt 0 ]; then
    exclude=(-LE "$(IFS='|'; echo "${labels[*]}")")
  fi
  ctest --test-dir "$build" --output-on-failure -j "$jobs" "${exclude[@]}"
}

# A stage: a banner, the work, and how long it took; a failure ends the run
# with its status and names the stage. A stage's commands are chained with
# && so that its status is right even where set -e does not reach.
stage() {
  local name="$1"; shift
  local start=$SECONDS status=0
  echo "== test.sh: $name"
  "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== test.sh: $name: FAILED (status $status)" >&2
    exit "$status"
  fi
  echo "== test.sh: $name: passed in $((SECONDS - start)) s"
}

normal_build() {
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHALASSOR_WERROR=ON &&
    cmake --build "$root/build" -j "$jobs" &&
    run_ctest "$root/build"
}

# The drawing, the headless tools and their tests over the project's OpenGL
# 1.1 layer on OpenGL ES 2: the layer's own tests and the golden pictures.
es2_build() {
  cmake -S "$root" -B "$root/build-es2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHALASSOR_GL=ES2 \
      -DTHALASSOR_WERROR=ON &&
    cmake --build "$root/build-es2" -j "$jobs" &&
    run_ctest "$root/build-es2"
}

sanitizer_build() {
  cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTHALASSOR_SANITIZE=ON \
      -DTHALASSOR_BUILD_BENCHMARKS=OFF -DTHALASSOR_WERROR=ON &&
    cmake --build "$root/build-sanitize" -j "$jobs" &&
    run_ctest "$root/build-sanitize" no-sanitize
}

# Bounded fuzzing runs (clang with libFuzzer), about a minute in all.
fuzzing() {
  "$root/scripts/fuzz.sh" --build-dir "$root/build-fuzz" --werror
}

# The Windows build under Wine on Xvfb, held to the normal build's traces.
# THALASSOR_SKIP_WINDOWS=1 skips it for a quick local loop; CI never sets it.
windows_build() {
  "$root/scripts/test-windows.sh" --native-build-dir "$root/build"
}

# The Debian package: built, checked by lintian and tested as installed.
debian_package() {
  "$root/scripts/package-deb.sh" --test
}

"$root/scripts/install-deps.sh"

# One guarded line per stage: a slow stage is left out by --quick, one that
# needs something optional can have a THALASSOR_SKIP_... switch, as in
#   [ "${THALASSOR_SKIP_X:-0}" = 1 ] || stage "x" x_stage
started=$SECONDS
stage "normal build" normal_build
stage "ES2 build" es2_build
stage "sanitizer build" sanitizer_build
[ "${THALASSOR_SKIP_WINDOWS:-0}" = 1 ] || stage "Windows build under Wine" windows_build
[ "$quick" -eq 1 ] || stage "fuzzing" fuzzing
[ "$quick" -eq 1 ] || stage "Debian package" debian_package
echo "== test.sh: all passed in $((SECONDS - started)) s$([ "$quick" -eq 0 ] || echo " (quick: slow cases left out)")"

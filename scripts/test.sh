#!/usr/bin/env bash
# Installs what is missing (debian-packages.txt and test-packages.txt),
# builds, and runs every test: a normal build, the drawing over OpenGL ES 2
# (-DTHALASSOR_GL=ES2), an AddressSanitizer + UndefinedBehaviorSanitizer
# build, the Windows build under Wine, the web build in Node.js and headless
# Chromium, bounded fuzzing, then the Debian package tested as installed. One line a stage; each stage's output is in
# build-logs/STAGE.log.
#
#   scripts/test.sh [--quick]
#
# --quick: the inner loop, everything but the slow cases: no memcheck run, no
# long soak, no build-twice check (the tests labelled slow), no fuzzing and no
# package. The three builds' other tests and the Windows stage still run.
# THALASSOR_SKIP_WINDOWS=1 leaves the Windows stage out, THALASSOR_SKIP_WEB=1
# the web stage, THALASSOR_SKIP_PIUPARTS=1 the package's piuparts test (which
# is left out anyway where root cannot be had). A stage's line names what it
# left out.
#
# Each stage's line, and the last, also go to build-logs/test-times.txt,
# after a line with the date, the cores and the user; after a run that
# passed, scripts/update.sh test-times puts them into docs/testing.md.
#
# Run as root, the sanitizer build is made and tested as the user nobody, so
# that the suite is known to pass for an ordinary user as well (from a copy
# of the sources in a temporary folder when nobody cannot read them here).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
quick=0

usage() {
  script_help "$0"
}

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --help|-h) usage; exit 0 ;;
    *) echo "test.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done

# The command prefix that runs a stage's commands as the sanitizer build's
# user: empty, or nobody when this runs as root (set by sanitizer_build).
as_user=()

# ctest on a build, leaving out the tests with any of the labels given. Two
# -LE options would leave out only what has both, so they become one pattern.
# A build without tests (configured by run.sh) is a failure, not a pass.
run_ctest() {
  local build="$1"; shift
  local labels=("$@")
  [ "$quick" -eq 0 ] || labels+=(slow)
  local exclude=()
  if [ "${#labels[@]}" -gt 0 ]; then
    exclude=(-LE "$(IFS='|'; echo "${labels[*]}")")
  fi
  "${as_user[@]}" ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "${exclude[@]}"
}

# A stage: one line, its name, how long it took and ctest's count, with
# everything its commands say in a log file of its own under build-logs/; a
# failure shows the log's end, names the whole log and ends the run with the
# stage's status. A stage's commands are chained with && so that its status
# is right even where set -e does not reach.
logs="$root/build-logs"

# What each failed test printed (ctest's --output-on-failure block), at most
# 60 lines a test: with many tests, the log's end holds only the summary.
failed_test_output() {
  awk '
    / Test +#[0-9]+: .*(Failed|Timeout|Exception|Not Run)/ {
      name = $0; sub(/^.* Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
      block = 1; lines = 0; print "== test.sh: what " name " printed:"; next
    }
    /^ +Start +[0-9]+: / || / Test +#[0-9]+: / || /^[0-9]+% tests passed/ { block = 0 }
    block && lines++ < 60 { print }
  ' "$1"
}

stage() {
  local name="$1"; shift
  local start=$SECONDS status=0 log
  log="$logs/$(echo "${name%% (*}" | tr 'A-Z ' 'a-z-').log"
  mkdir -p "$logs"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== test.sh: $name: FAILED (status $status) after $((SECONDS - start)) s; the end of its log:" >&2
    tail -n 100 "$log" >&2
    failed_test_output "$log" >&2
    echo "== test.sh: $name: FAILED (status $status); its whole output is in $log" >&2
    exit "$status"
  fi
  # ctest's own count, so the line says how many tests the stage ran.
  local counts
  counts="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | paste -sd ';' - || true)"
  # What a stage's scripts left out ("package-deb.sh: piuparts left out: ...").
  local notes
  notes="$(sed -n 's/^[a-z-]*\.sh: \(.* left out\)/\1/p' "$log" | paste -sd ';' - || true)"
  say "== test.sh: $name: passed in $((SECONDS - start)) s${counts:+ ($counts)}${notes:+; $notes}"
}

# A line of the run's own, on standard output and in the times file.
times="$logs/test-times.txt"
say() {
  echo "$1"
  echo "$1" >>"$times"
}

# Tests and benchmarks are asked for by name: run.sh configures build/
# without them.
normal_build() {
  configure_build "$root/build" -DTHALASSOR_WERROR=ON \
      -DTHALASSOR_BUILD_TESTS=ON -DTHALASSOR_BUILD_BENCHMARKS=ON &&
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

# Root reads mode 000 files and writes anywhere, so a suite run only as root
# can hide a test that fails for everyone else. As root, this build's folder
# is handed to nobody for the stage (and back afterwards); root's own HOME,
# TMPDIR and run-time folder are out of nobody's reach.
unprivileged_copy=""
sanitizer_build() {
  local src="$root" build="$root/build-sanitize"
  if [ "$(id -u)" -eq 0 ]; then
    local drop=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    if ! "${drop[@]}" true; then
      echo "test.sh: cannot run as nobody here (setpriv failed); run the test command as an ordinary user" >&2
      return 1
    fi
    if "${drop[@]}" test -r "$root/CMakeLists.txt"; then
      mkdir -p "$build" && chown -R nobody:nogroup "$build" || return
    else
      # A checkout in root's home, say: nobody builds from a copy.
      unprivileged_copy="$(mktemp -d /var/tmp/thalassor-sources.XXXXXX)" &&
        tar -C "$root" --exclude=./build* --exclude=./dist --exclude=./.git -cf - . |
          tar -C "$unprivileged_copy" -xf - &&
        chmod 755 "$unprivileged_copy" && chown -R nobody:nogroup "$unprivileged_copy" || return
      src="$unprivileged_copy"
      build="$src/build-sanitize"
      echo "test.sh: nobody cannot read $root; the sanitizer build is made from a copy in $src"
    fi
    as_user=("${drop[@]}" env -u XDG_RUNTIME_DIR -u TMPDIR HOME="$build/home")
    "${as_user[@]}" mkdir -p "$build/home" || return
  fi
  "${as_user[@]}" cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTHALASSOR_SANITIZE=ON \
      -DTHALASSOR_BUILD_TESTS=ON -DTHALASSOR_BUILD_BENCHMARKS=OFF -DTHALASSOR_WERROR=ON &&
    "${as_user[@]}" cmake --build "$build" -j "$jobs" &&
    run_ctest "$build" no-sanitize
}

# After that stage, passed or not: the build folder is root's again, and a
# copy of the sources is removed.
give_back() {
  if [ -n "$unprivileged_copy" ]; then
    rm -rf "$unprivileged_copy"
    unprivileged_copy=""
  elif [ "${#as_user[@]}" -gt 0 ]; then
    chown -R "$(id -u):$(id -g)" "$root/build-sanitize"
  fi
  as_user=()
}
trap give_back EXIT

# Bounded fuzzing runs (clang with libFuzzer), about a minute in all.
fuzzing() {
  "$root/scripts/fuzz.sh" --build-dir "$root/build-fuzz" --werror
}

# The Windows build under Wine on Xvfb, held to the normal build's traces.
# THALASSOR_SKIP_WINDOWS=1 skips it for a quick local loop; CI never sets it.
windows_build() {
  "$root/scripts/test-windows.sh" --native-build-dir "$root/build"
}

# The web build in Node.js and headless Chromium, held to the normal build's
# traces. THALASSOR_SKIP_WEB=1 skips it for a quick local loop; CI never
# sets it.
web_build() {
  "$root/scripts/test-web.sh" --native-build-dir "$root/build"
}

# The Debian package: built, checked by lintian and tested as installed.
debian_package() {
  local options=(--test)
  [ "${THALASSOR_SKIP_PIUPARTS:-0}" != 1 ] || options+=(--no-piuparts)
  "$root/scripts/package-deb.sh" "${options[@]}"
}

# One guarded line per stage: a slow stage is left out by --quick, one that
# needs something optional can have a THALASSOR_SKIP_... switch, as in
#   [ "${THALASSOR_SKIP_X:-0}" = 1 ] || stage "x" x_stage
started=$SECONDS
mkdir -p "$logs"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $jobs cores, as $([ "$(id -u)" -eq 0 ] && echo root ||
  echo 'an ordinary user'): scripts/test.sh$([ "$quick" -eq 0 ] || echo " --quick")" >"$times"
stage "packages" "$root/scripts/install-deps.sh" "$root/scripts/debian-packages.txt" \
  "$root/scripts/test-packages.txt"
stage "normal build" normal_build
stage "ES2 build" es2_build
stage "sanitizer build$([ "$(id -u)" -ne 0 ] || echo " (as nobody)")" sanitizer_build
give_back
[ "${THALASSOR_SKIP_WINDOWS:-0}" = 1 ] || stage "Windows build under Wine" windows_build
[ "${THALASSOR_SKIP_WEB:-0}" = 1 ] || stage "web build in Chromium" web_build
[ "$quick" -eq 1 ] || stage "fuzzing" fuzzing
[ "$quick" -eq 1 ] || stage "Debian package" debian_package
say "== test.sh: all passed in $((SECONDS - started)) s$([ "$quick" -eq 0 ] || echo " (quick: slow cases left out)")"

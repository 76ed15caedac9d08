#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DTHALASSOR_SANITIZE=ON \
  -DTHALASSOR_BUILD_BENCHMARKS=OFF
cmake --build "$root/build-sanitize" -j "$jobs"
ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs" -LE no-sanitize

# Bounded fuzzing runs (clang with libFuzzer), about a minute in all.
"$root/scripts/fuzz.sh" --build-dir "$root/build-fuzz"

# The Windows build under Wine on Xvfb. THALASSOR_SKIP_WINDOWS=1 skips it for
# a quick local loop; CI never sets it.
if [ "${THALASSOR_SKIP_WINDOWS:-0}" != 1 ]; then
  "$root/scripts/test-windows.sh" --native-build-dir "$root/build"
fi

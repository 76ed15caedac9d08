#!/usr/bin/env bash
# The Windows build's tests, under Wine on Xvfb: builds it and its zip
# (scripts/build-windows.sh, which installs what is missing), builds the
# Linux programs the Windows ones are compared with, and runs the Windows
# build's ctest: imports, the zip, the recorded traces, byte-for-byte runs
# against Linux, the console, the timer, and the end-to-end tests.
#
# Usage: scripts/test-windows.sh [--build-dir DIR] [--native-build-dir DIR] [CTEST ARGS...]
#   --build-dir DIR         the Windows build (default build-windows/)
#   --native-build-dir DIR  the Linux build to compare with (default build/)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$root/build-windows"
native="$root/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir|--native-build-dir)
      [ $# -ge 2 ] || { echo "test-windows.sh: $1 needs a directory" >&2; exit 2; }
      if [ "$1" = --build-dir ]; then build="$2"; else native="$2"; fi
      shift 2 ;;
    -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
    *) break ;;
  esac
done

"$root/scripts/build-windows.sh" --build-dir "$build"

"$root/scripts/install-deps.sh" "$root/scripts/debian-packages.txt" "$root/scripts/test-packages.txt"
# The comparison needs a test target: a build run.sh made has none.
cmake -S "$root" -B "$native" -DTHALASSOR_BUILD_TESTS=ON >/dev/null
cmake --build "$native" -j "$jobs" --target thalassor-trace thalassor-textures trig_table >/dev/null

cmake -S "$root" -B "$build" -DTHALASSOR_NATIVE_BUILD_DIR="$native" >/dev/null
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

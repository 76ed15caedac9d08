#!/usr/bin/env bash
# The web build's tests: builds it and its zip (scripts/build-web.sh, which
# installs what is missing), builds the Linux programs it is compared with,
# and runs the web build's ctest: the trace tool's tests and recorded traces
# in Node.js, byte-for-byte runs against Linux, and the page in headless
# Chromium.
#
# Usage: scripts/test-web.sh [--build-dir DIR] [--native-build-dir DIR] [CTEST ARGS...]
#   --build-dir DIR         the web build (default build-web/)
#   --native-build-dir DIR  the Linux build to compare with (default build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-web"
native="$root/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir|--native-build-dir)
      [ $# -ge 2 ] || { echo "test-web.sh: $1 needs a directory" >&2; exit 2; }
      if [ "$1" = --build-dir ]; then build="$2"; else native="$2"; fi
      shift 2 ;;
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) break ;;
  esac
done
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/build-web.sh" --build-dir "$build"

"$root/scripts/install-deps.sh" "$root/scripts/debian-packages.txt" "$root/scripts/test-packages.txt"
cmake -S "$root" -B "$native" -DTHALASSOR_BUILD_TESTS=ON >/dev/null
cmake --build "$native" -j "$jobs" --target thalassor-trace thalassor-textures thalassor-compare \
  thalassor-render icon-scale thalassor-texture-files >/dev/null

export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
cmake -S "$root" -B "$build" -DTHALASSOR_NATIVE_BUILD_DIR="$native" >/dev/null
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

#!/usr/bin/env bash
# Builds Thalassor for the browser with Debian's emscripten and packs
#   dist/thalassor-<version>-web.zip
# the folder any static web server can serve: index.html, thalassor.js and
# thalassor.wasm, the two texture files, the bundled scripts and README.txt.
# The same build makes the trace and texture tools for Node.js
# (node build-web/tools/thalassor-trace.js ARGS).
#
# One command: it installs the Debian packages that are missing
# (web-packages.txt), configures with emcmake and builds.
#
# Usage: scripts/build-web.sh [--build-dir DIR] [--no-zip]
#   --build-dir DIR  build there instead of build-web/
#   --no-zip         build only
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-web"
make_zip=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) [ $# -ge 2 ] || { echo "build-web.sh: --build-dir needs a directory" >&2; exit 2; }
                 build="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    --no-zip) make_zip=0; shift ;;
    -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "build-web.sh: unknown argument '$1'; try --help" >&2; exit 2 ;;
  esac
done
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/install-deps.sh" "$root/scripts/web-packages.txt"
# emcc's JavaScript optimiser loads Debian's Node modules (acorn); another
# node first on PATH does not look for them there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
node="$(command -v node)"

emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTHALASSOR_GL=ES2 \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$node" -DTHALASSOR_WERROR=ON -DTHALASSOR_BUILD_TESTS=OFF \
  -DTHALASSOR_BUILD_BENCHMARKS=OFF -DTHALASSOR_ICONS=OFF -DTHALASSOR_MANPAGES=OFF \
  -DTHALASSOR_WEB_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

[ "$make_zip" -eq 1 ] || exit 0

project_version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="thalassor-$project_version-web"
stage="$build/zip/$name"
rm -rf "$build/zip"
mkdir -p "$stage" "$root/dist"
cp -R "$build/platform/web/page/." "$stage/"
# The same zip from the same sources: fixed times, no extra attributes.
when="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
find "$build/zip" -exec touch -h -d "@$when" {} +
rm -f "$root/dist/$name.zip"
(cd "$build/zip" && TZ=UTC zip -q -X -r "$root/dist/$name.zip" "$name")
echo "Wrote dist/$name.zip"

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
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$root/build-web"
make_zip=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) [ $# -ge 2 ] || { echo "build-web.sh: --build-dir needs a directory" >&2; exit 2; }
                 build="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
    --no-zip) make_zip=0; shift ;;
    -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "build-web.sh: unknown argument '$1'; try --help" >&2; exit 2 ;;
  esac
done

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

name="thalassor-$(project_version "$build")-web"
rm -rf "$build/zip"
mkdir -p "$build/zip/$name"
cp -R "$build/platform/web/page/." "$build/zip/$name/"
pack_zip "$build" "$name"

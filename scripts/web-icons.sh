#!/usr/bin/env bash
# Draws the web page's icons and favicon into OUT_DIR with a Linux build's
# thalassor-render and icon-scale (built already): the desktop icon's scene
# (packaging/icon-scene.txt) drawn at a multiple of each size and averaged
# down, as the desktop icons are. scripts/update.sh web-icons draws them into
# platform/web/icons; the page's tests draw them afresh to compare.
#
# Usage: scripts/web-icons.sh BUILD_DIR OUT_DIR
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
case "${1:-}" in -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;; esac
[ $# -eq 2 ] || { echo "web-icons.sh: give the build folder and the output folder; try --help" >&2; exit 2; }
build="$1"
out="$2"
for tool in thalassor-render icon-scale; do
  [ -x "$build/tools/$tool" ] || { echo "web-icons.sh: no $build/tools/$tool: build it first" >&2; exit 1; }
done
pictures="$(mktemp -d)"
trap 'rm -rf "$pictures"' EXIT
mkdir -p "$out"
for side in 768 1024; do
  "$build/tools/thalassor-render" --ticks 60 --size "${side}x$side" --textures "$build/app" \
    --out "$pictures/$side.png" "$root/packaging/icon-scene.txt"
done
for icon in 32:768:favicon-32 192:768:icon-192 512:1024:icon-512; do
  IFS=: read -r size side name <<< "$icon"
  "$build/tools/icon-scale" "$pictures/$side.png" "$out/$name.png" "$size"
done

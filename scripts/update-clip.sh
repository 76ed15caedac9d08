#!/usr/bin/env bash
# Draws the README's animated clip, docs/clip.gif, from the replay script
# docs/clip.txt with thalassor-render --video, so that it shows the current
# drawing. Usage: scripts/update-clip.sh [BUILD_DIR]   (default: build)
# Look at the clip and its size (it should stay well under 1 MB, to load
# quickly on a project page) before committing it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
build="${1:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target thalassor-render thalassor-texture-files >/dev/null

# 25 frames a second at 360 x 270: smooth enough, and small.
"$build/tools/thalassor-render" --textures "$build/app" --size 360x270 --every 2 \
  --video "$root/docs/clip.gif" "$root/docs/clip.txt"
echo "drew docs/clip.gif: $(stat -c %s "$root/docs/clip.gif") bytes"

#!/usr/bin/env bash
# Redraws the golden pictures in tests/golden/images from the current code,
# one per line of tests/golden/cases.txt. The README shows these files.
# Usage: scripts/update-golden.sh [BUILD_DIR]   (default: build)
# Look at every changed picture before committing it: the golden tests
# accept whatever these files show.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
golden="$root/tests/golden"

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target thalassor-render thalassor-texture-files

empty="$(mktemp -d)"
trap 'rm -rf "$empty"' EXIT
mkdir -p "$golden/images"

while read -r name ticks textures script; do
  case "$name" in ''|'#'*) continue ;; esac
  case "$textures" in
    textured) texture_dir="$build/app" ;;
    untextured) texture_dir="$empty" ;;
    *) echo "cases.txt: '$name': TEXTURES must be textured or untextured, not '$textures'" >&2; exit 2 ;;
  esac
  "$build/tools/thalassor-render" --ticks "$ticks" --textures "$texture_dir" \
    --out "$golden/images/$name.png" "$golden/scripts/$script"
  echo "drew $name.png"
done < "$golden/cases.txt"

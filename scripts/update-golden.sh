#!/usr/bin/env bash
# Redraws the golden pictures in tests/golden/images from the current code,
# one per line of tests/golden/cases.txt (the README shows these files),
# notes the renderer that drew them in tests/golden/images/renderer.txt, and
# records the GL calls of each frame in tests/golden/gl-calls (with apitrace).
# Usage: scripts/update-golden.sh [BUILD_DIR]   (default: build)
# Look at every changed picture and read the changed calls (git diff) before
# committing: the golden tests accept whatever these files show.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
golden="$root/tests/golden"
render="$build/tools/thalassor-render"

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target thalassor-render thalassor-texture-files >/dev/null

empty="$(mktemp -d)"
trap 'rm -rf "$empty"' EXIT
mkdir -p "$golden/images"

names=()
while read -r name ticks textures script; do
  case "$name" in ''|'#'*) continue ;; esac
  case "$textures" in
    textured) texture_dir="$build/app" ;;
    untextured) texture_dir="$empty" ;;
    *) echo "cases.txt: '$name': TEXTURES must be textured or untextured, not '$textures'" >&2; exit 2 ;;
  esac
  "$render" --ticks "$ticks" --textures "$texture_dir" \
    --out "$golden/images/$name.png" "$golden/scripts/$script"
  echo "drew $name.png"
  names+=("$name")
done < "$golden/cases.txt"

# Pictures from the same renderer are compared byte for byte.
"$render" --gl-info > "$golden/images/renderer.txt"
echo "drawn by: $(tr '\n' ' ' < "$golden/images/renderer.txt")"

python3 "$golden/gl_calls.py" record "$render" "$build/app" "$golden" "${names[@]}"

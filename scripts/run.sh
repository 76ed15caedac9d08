#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it from its build
# directory, where its two texture files are. Arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# The program opens a window; say so plainly rather than let the toolkit fail.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty): run it in a desktop session, or under xvfb-run." >&2
  exit 1
fi

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs" --target thalassor thalassor-texture-files
cd "$root/build/app"
exec ./thalassor "$@"

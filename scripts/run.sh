#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it from its build
# directory, where its two texture files are. Arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# Whether the program will answer with its usage text, which needs no
# display: the program's own scan of its command line (app/help_switches.cpp),
# a help switch being a prefix anywhere, the toolkit's options and their
# values skipped.
asks_for_help() {
  local args=("$@") i=0
  while [ "$i" -lt "${#args[@]}" ]; do
    case "${args[$i]}" in
      -display|-geometry) i=$((i + 1)) ;;
      -direct|-indirect|-iconic|-gldebug|-sync) ;;
      -h*|-H*|-\?*|/h*|/H*|/\?*|--h*|--H*) return 0 ;;
    esac
    i=$((i + 1))
  done
  return 1
}

# The program opens a window; say so plainly rather than let the toolkit fail.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && ! asks_for_help "$@"; then
  echo "run.sh: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty): run it in a desktop session, or under xvfb-run." >&2
  exit 1
fi

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs" --target thalassor thalassor-texture-files
cd "$root/build/app"
exec ./thalassor "$@"

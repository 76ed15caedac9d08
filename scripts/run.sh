#!/usr/bin/env bash
# Installs what building and running need and is missing, builds the program
# and its tools, and starts the program from its build directory, where its
# two texture files are. Arguments go to the program.
#
#   scripts/run.sh [--xvfb] [PROGRAM ARGUMENTS]
#
# --xvfb: start it on a virtual screen (xvfb-run), as on a machine without one.
# A relative THALASSOR_RECORD names a file in the folder run.sh started in.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
xvfb=0
if [ "${1:-}" = --xvfb ]; then
  xvfb=1
  shift
fi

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

# First what the run needs, the virtual screen among it, so that the advice
# below can be followed at once.
"$root/scripts/install-deps.sh"

# The program opens a window; say so plainly rather than let the toolkit fail.
if [ "$xvfb" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && ! asks_for_help "$@"; then
  echo "run.sh: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty): run it in a desktop session, or on a virtual screen with scripts/run.sh --xvfb." >&2
  exit 1
fi

# A new build folder leaves the tests out, which need packages a run does
# not; one that test.sh configured keeps them.
options=()
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  options=(-DTHALASSOR_BUILD_TESTS=OFF -DTHALASSOR_BUILD_BENCHMARKS=OFF)
fi
configure_build "$root/build" "${options[@]}"
# The tools too, for the recording commands of docs/recording.md; they
# build quickly.
cmake --build "$root/build" -j "$jobs" --target thalassor thalassor-texture-files \
  thalassor-trace thalassor-render thalassor-compare thalassor-textures

# The program starts in its build folder: a relative recording path would
# land there, not where the user is.
case "${THALASSOR_RECORD:-}" in
  ""|/*) ;;
  *) export THALASSOR_RECORD="$PWD/$THALASSOR_RECORD" ;;
esac
cd "$root/build/app"
if [ "$xvfb" -eq 1 ]; then
  exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" ./thalassor "$@"
fi
exec ./thalassor "$@"

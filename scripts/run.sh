#!/usr/bin/env bash
# Installs what building and running need and is missing, builds the program
# and its tools, and starts the program from its build directory, where its
# two texture files are. Arguments go to the program.
#
#   scripts/run.sh [--xvfb] [PROGRAM ARGUMENTS]
#   scripts/run.sh -h | --help
#
# --xvfb: start it on a virtual screen (xvfb-run), as on a machine without one.
# -h, --help (first): this help, before anything is installed or built; the
# program's own usage text: scripts/run.sh -help.
# A relative THALASSOR_RECORD names a file in the folder run.sh started in.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
case "${1:-}" in
  -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
esac
xvfb=0
if [ "${1:-}" = --xvfb ]; then
  xvfb=1
  shift
fi

# thalassor_asks_for_help, shared with the installed command.
. "$root/packaging/help-switches.sh"

# First what the run needs, the virtual screen among it, so that the advice
# below can be followed at once.
"$root/scripts/install-deps.sh"

# The program opens a window; say so plainly rather than let the toolkit fail.
if [ "$xvfb" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && ! thalassor_asks_for_help "$@"; then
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

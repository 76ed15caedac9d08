#!/usr/bin/env bash
# Measures the running program under a virtual X server: frames per second,
# simulated time against the wall clock, CPU use, peak memory and the time to
# the first frame. Usage: measure-program.sh [--windows] [SECONDS [BUILD_DIR]]
# --windows measures the Windows build (build-windows/) under Wine instead;
# BUILD_DIR is then the Linux build that gives the world record's layout.
#        measure-program.sh --saver [SECONDS [ROUNDS]]
# --saver measures the Windows screensaver (thalassor.scr /s) against the
# windowed program, both at 1024 x 768 under Wine, ROUNDS (default 3)
# interleaved rounds of SECONDS (default 20): CPU, frames per second, and
# the saver's start to its first frame.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
case "${1:-}" in
  -h|--help) script_help "${BASH_SOURCE[0]}"; exit 0 ;;
esac
if [ "${1:-}" = "--saver" ]; then
  shift
  "$root/scripts/install-deps.sh" "$root/scripts/test-packages.txt"
  "$root/scripts/build-windows.sh" --no-zip >/dev/null
  LIBGL_ALWAYS_SOFTWARE=1 exec python3 "$root/scripts/measure_windows_saver.py" --windows-build "$root/build-windows" \
    --seconds "${1:-20}" --rounds "${2:-3}"
fi
windows=0
if [ "${1:-}" = "--windows" ]; then windows=1; shift; fi
seconds="${1:-60}"
build="${2:-$root/build}"

"$root/scripts/install-deps.sh" "$root/scripts/debian-packages.txt" "$root/scripts/test-packages.txt"
# The frame counter is a test target: a build run.sh made has none.
configure_build "$build" -DTHALASSOR_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target thalassor thalassor-texture-files thalassor_swap_counter >/dev/null
if [ "$windows" -eq 1 ]; then
  "$root/scripts/build-windows.sh" --no-zip >/dev/null
  LIBGL_ALWAYS_SOFTWARE=1 exec python3 "$root/scripts/measure_program.py" --build "$build" \
    --seconds "$seconds" --launcher "$root/build-windows/wine-run" \
    --program "$root/build-windows/app/thalassor.exe" --wine-prefix "$root/build-windows/wine-prefix"
fi
LIBGL_ALWAYS_SOFTWARE=1 exec python3 "$root/scripts/measure_program.py" --build "$build" --seconds "$seconds"

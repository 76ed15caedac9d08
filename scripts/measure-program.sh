#!/usr/bin/env bash
# Measures the running program under a virtual X server: frames per second,
# simulated time against the wall clock, CPU use, peak memory and the time to
# the first frame. Usage: measure-program.sh [SECONDS [BUILD_DIR]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target thalassor thalassor-texture-files thalassor_swap_counter >/dev/null
LIBGL_ALWAYS_SOFTWARE=1 exec python3 "$root/scripts/measure_program.py" --build "$build" --seconds "$seconds"

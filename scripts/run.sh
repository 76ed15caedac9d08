#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs"
"$root/build/tools/thalassor-trace" --ticks 200 --every 50 "$root/tests/tools/scripts/drive.txt"

#!/usr/bin/env bash
# Regenerates the recorded regression traces from the current build. Read
# the differences (git diff) and run the trace checks before committing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${1:-$root/build/tools/thalassor-trace}"
dir="$root/tests/tools"
"$tool" --terrain --ticks 1600 --every 100 "$dir/scripts/idle.txt" > "$dir/expected/idle.jsonl"
"$tool" --bubbles --ticks 200 --every 10 "$dir/scripts/drive.txt" > "$dir/expected/drive.jsonl"
"$tool" --ticks 40 --every 5 "$dir/scripts/quit.txt" > "$dir/expected/quit.jsonl"
"$tool" --ticks 40 --every 10 "$dir/scripts/shift-release.txt" > "$dir/expected/shift-release.jsonl"
"$tool" --ticks 20 "$dir/scripts/menu.txt" > "$dir/expected/menu.jsonl"
"$tool" --ticks 1500 --every 10 "$dir/scripts/overhang2.txt" > "$dir/expected/overhang2.jsonl"
"$tool" --ticks 2700 --every 20 "$dir/scripts/demo.txt" > "$dir/expected/demo.jsonl"
"$tool" --ticks 900 --every 10 "$dir/scripts/walls.txt" > "$dir/expected/walls.jsonl"
"$tool" --ticks 700 --every 10 "$dir/scripts/limits.txt" > "$dir/expected/limits.jsonl"
"$tool" --ticks 700 --every 10 "$dir/scripts/bursts.txt" > "$dir/expected/bursts.jsonl"
python3 "$dir/check_expected_traces.py" "$dir/expected"

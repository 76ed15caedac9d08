#!/usr/bin/env python3
"""Plants faults in copies of the recorded traces and expects
check_expected_traces.py to name each one: a checker that passes a broken
trace checks nothing.

    trace_checker_faults.py CHECKER EXPECTED_DIR
"""
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def line_at(lines, tick):
    return next(line for line in lines if line.get("tick") == tick and "vessel" in line)


def phase_backwards(lines):
    line_at(lines, 120)["bobPhase"] = line_at(lines, 110)["bobPhase"] - 0.01


def slot_dropped(lines):
    line_at(lines, 70)["bubbles"]["slots"].pop(3)


def slot_listed_twice(lines):
    slots = line_at(lines, 70)["bubbles"]["slots"]
    slots[4] = list(slots[3])


def moved_bubble(tick, slot_index, axis, value):
    # Moves one listed bubble and keeps the pool's sum in step, so only the
    # position itself is wrong.
    def fault(lines):
        pool = line_at(lines, tick)["bubbles"]
        slot = pool["slots"][slot_index]
        pool["sum"][axis] += value - slot[1 + axis]
        slot[1 + axis] = value
    fault.__name__ = f"bubble_moved_to_{'xyz'[axis]}_{value}"
    return fault


# (file, fault, the failure the checker must report)
FAULTS = [
    ("drive.jsonl", phase_backwards, "drive: the bobbing phase never runs backwards"),
    ("drive.jsonl", slot_dropped, "drive: slot list positions add up to the pool's sum at tick 70"),
    ("drive.jsonl", slot_listed_twice, "drive: slot list indices at tick 70"),
    ("drive.jsonl", moved_bubble(90, 1, 0, 18.5), "drive: every bubble is in the water at tick 90"),
    ("drive.jsonl", moved_bubble(70, 0, 1, 13.5), "drive: every bubble is in the water at tick 70"),
    ("drive.jsonl", moved_bubble(150, 2, 2, -12.0), "drive: every bubble is in the water at tick 150"),
]


def main():
    if any(arg in ("-h", "--help") for arg in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 3:
        print("trace_checker_faults.py: needs the checker and the expected-traces directory "
              "(try --help)", file=sys.stderr)
        return 2
    checker, expected = sys.argv[1], Path(sys.argv[2])
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, fault, message in FAULTS:
            work = Path(tmp) / fault.__name__
            shutil.copytree(expected, work)
            path = work / name
            lines = [json.loads(text) for text in path.read_text().splitlines()]
            fault(lines)
            path.write_text("".join(json.dumps(line) + "\n" for line in lines))
            run = subprocess.run([sys.executable, checker, str(work)], capture_output=True, text=True)
            reported = [text[len("FAIL: "):] for text in run.stdout.splitlines() if text.startswith("FAIL: ")]
            if run.returncode != 1 or message not in reported:
                problems.append(f"{fault.__name__}: want exit 1 with '{message}', got exit "
                                f"{run.returncode} and {reported or 'no failure'}")
    for problem in problems:
        print("FAIL:", problem)
    print(f"{len(problems)} planted faults passed unnoticed" if problems
          else f"all {len(FAULTS)} planted faults were reported")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

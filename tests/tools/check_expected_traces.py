#!/usr/bin/env python3
"""Checks the recorded regression traces against the behaviour they are meant
to show, so that a regenerated trace is read, not just recorded."""
import json
import math
import sys
from pathlib import Path

expected = Path(sys.argv[1])
failures = []


def load(name):
    return [json.loads(line) for line in (expected / name).read_text().splitlines()]


def by_tick(lines):
    return {line["tick"]: line for line in lines if "vessel" in line}


def check(condition, message):
    if not condition:
        failures.append(message)


# idle: sea floor, vent, demo start.
idle = load("idle.jsonl")
t = by_tick(idle)
floor = idle[0]["seaFloor"]
heights = floor["height"]
check(floor["size"] == 30 and len(heights) == 900, "idle: a 30 x 30 sea floor")
for index, want in ((0, 0.70302), (29, 1.31249), (870, 2.38520), (899, 0.89337)):
    check(abs(heights[index] - want) < 5e-6, f"idle: corner {index} is {heights[index]}, want {want}")
check(abs(min(heights) + 0.21808) < 5e-6 and abs(max(heights) - 2.78973) < 5e-6, "idle: height range")
check(len(floor["faceNormals"]) == 2 * 29 * 29, "idle: two face normals per cell")
check(t[0]["shadow"] == [], "idle: no shadow before the first motion step")
check(len(t[100]["shadow"]) == 11, "idle: the start position shades 11 cells")
check(t[1500]["autopilot"]["on"] == 0 and t[1500]["idleTicks"] == 1500, "idle: no demo after 1500 ticks")
check(t[1600]["autopilot"]["on"] == 1 and t[1600]["autopilot"]["startedByIdle"] == 1,
      "idle: the demo started by itself")
check(t[1600]["idleTicks"] == 0, "idle: an idle-started demo holds the count at 0")
check(t[100]["propeller"]["speed"] == 1.5, "idle: the idle propeller turns 1.5 degrees a tick")
check(0 <= t[100]["wakeBudget"] < 1.1, "idle: without thrust the wake budget never passes 1.1")

# drive: thrust, burst, pause with a single step, resume, bow drag, orbit drag.
drive = by_tick(load("drive.jsonl"))
check(drive[40]["vessel"]["heading"] > 150, "drive: the left turn raised the heading")
check(drive[60]["bubbles"]["active"] + 50 <= drive[70]["bubbles"]["active"] + 5,
      "drive: the bow burst added 50 bubbles")
check(drive[110]["paused"] == 1, "drive: Enter paused")
check(drive[110]["bobPhase"] == drive[100]["bobPhase"] + 0 or drive[110]["bobPhase"] > drive[100]["bobPhase"],
      "drive: the bobbing phase never runs backwards")
check(abs(drive[110]["bobPhase"] - drive[100]["bobPhase"] - 0.02) < 1e-5,
      "drive: paused at tick 100, two single steps (the Enter at 100 and the one at 105)")
check(drive[110]["vessel"]["pos"] != drive[100]["vessel"]["pos"], "drive: the vessel moves while paused")
check(drive[120]["paused"] == 0, "drive: Backspace resumed")
check(drive[160]["controls"]["moveForward"] == 0, "drive: releasing w cleared the thrust")
check(drive[170]["viewMode"] == 1, "drive: key 2 chose the bow view")
check(drive[170]["mouse"]["leftDown"] == 1, "drive: the line for a tick comes before its events")
check(drive[180]["mouse"]["leftDown"] == 0 and drive[180]["mouse"]["x"] == 340, "drive: mouse state")
check(drive[190]["viewMode"] == 0, "drive: key 1 chose the orbit view")
check(abs(drive[190]["orbit"]["yaw"] - (-60 * 0.6666667)) < 1e-4, "drive: the left drag turned the camera")
check(abs(drive[190]["orbit"]["pitch"] - (15 - 20 * 0.6666667)) < 1e-4, "drive: the left drag tilted the camera")
check(drive[190]["orbit"]["distance"] == 30 and abs(drive[190]["orbit"]["panY"] + 40 * 0.033333335) < 1e-6,
      "drive: with left and right held the drag pans instead of zooming")
for tick, line in drive.items():
    v = line["vessel"]
    check(-15.9 <= v["pos"][0] <= 15.9 and -9.9 <= v["pos"][2] <= 9.9 and v["pos"][1] <= 14,
          f"drive: the vessel stays in the tank at tick {tick}")
    check(len(line["bubbles"]["slots"]) == line["bubbles"]["active"], f"drive: slot list at tick {tick}")

# quit: Esc at tick 30 ends the trace there.
quit_lines = load("quit.jsonl")
check(quit_lines[-1] == {"tick": 30, "quit": True}, "quit: last line is the quit at tick 30")
check(by_tick(quit_lines)[30]["vessel"]["roll"] > 10, "quit: rolled right before the quit")

# shift-release: releasing the capital releases the letter.
shift = by_tick(load("shift-release.jsonl"))
check(shift[10]["controls"]["moveForward"] == 1, "shift-release: w held")
check(shift[20]["controls"]["moveForward"] == 1 and shift[30]["controls"]["moveForward"] == 0,
      "shift-release: W released w")
check(shift[40]["controls"]["moveForward"] == 0, "shift-release: a capital press binds nothing")
check(shift[40]["vessel"]["vel"][0] < shift[20]["vessel"]["vel"][0], "shift-release: the vessel coasts")

# menu: View 2, View 1, Exit.
menu = load("menu.jsonl")
mt = by_tick(menu)
check(mt[5]["viewMode"] == 0 and mt[10]["viewMode"] == 1 and mt[15]["viewMode"] == 0, "menu: views")
check(menu[-1] == {"tick": 15, "quit": True}, "menu: Exit quits")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failed" if failures else "all trace checks passed")
sys.exit(1 if failures else 0)

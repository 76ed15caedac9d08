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
ticks = sorted(drive)
check(all(drive[b]["bobPhase"] >= drive[a]["bobPhase"] for a, b in zip(ticks, ticks[1:])),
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
    # The slot list against the summary written beside it, and the water
    # every listed bubble must be in.
    pool = line["bubbles"]
    slots = pool["slots"]
    indices = [slot[0] for slot in slots]
    check(indices == sorted(set(indices)) and all(0 <= i <= 999 for i in indices),
          f"drive: slot list indices at tick {tick}")
    check(all(abs(sum(slot[1 + axis] for slot in slots) - pool["sum"][axis]) < 1e-3 for axis in range(3)),
          f"drive: slot list positions add up to the pool's sum at tick {tick}")
    check(all(-17.9 <= x <= 17.9 and 1 <= y <= 13 and -11.9 <= z <= 11.9 for _, x, y, z, *_ in slots),
          f"drive: every bubble is in the water at tick {tick}")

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



def vessel_lines(name):
    return [line for line in load(name) if "vessel" in line]


def inside_slab(pos):
    x, y, z = pos
    return (x + 1.75 > -5 and x - 1.75 < 5 and y + 1.75 - 1 > 7 and y - 1.75 - 1 < 7.1
            and z + 1.75 > -12 and z - 1.75 < -7)


def in_tank(line):
    x, y, z = line["vessel"]["pos"]
    return -15.9 <= x <= 15.9 and -9.9 <= z <= 9.9 and y <= 14


# overhang2: entries from every side, never left inside the slab.
overhang = vessel_lines("overhang2.jsonl")
sides = {tuple(line["vessel"]["lastSide"]) for line in overhang}
for axis, name in ((0, "x"), (1, "y"), (2, "z")):
    check({side[axis] for side in sides} >= ({-1, 0, 1} if axis < 2 else {0, 1}),
          f"overhang2: the vessel was clear of the slab on every side along {name}")
check(not any(inside_slab(line["vessel"]["pos"]) for line in overhang),
      "overhang2: no step ends with the vessel inside the slab")

# demo: the idle demo starts, a button ends it, a user demo survives other input.
demo = {line["tick"]: line for line in vessel_lines("demo.jsonl")}
# The last activity is the button press at tick 60: 1500 idle ticks later, the demo.
check(demo[1560]["idleTicks"] == 1500 and demo[1560]["autopilot"]["on"] == 0 and
      demo[1580]["autopilot"]["startedByIdle"] == 1 and demo[1580]["idleTicks"] == 0,
      "demo: the idle demo starts after 1500 idle ticks")
check(demo[1900]["autopilot"]["on"] == 1 and demo[1920]["autopilot"]["on"] == 0,
      "demo: drags do not end it, the button release at 1900 does")
check(any(l["autopilot"]["turnAction"] != 0 for l in demo.values()), "demo: the autopilot chose actions")
check(any(l["orbit"]["yaw"] != demo[0]["orbit"]["yaw"] for l in demo.values() if l["tick"] < 1900),
      "demo: the camera tour or a drag moved the camera")
check(any(l["autopilot"]["on"] == 1 and l["autopilot"]["startedByIdle"] == 0 for l in demo.values()),
      "demo: a user-started demo ran")

# walls and limits: the vessel reaches every limit and never passes one.
walls = vessel_lines("walls.jsonl")
check(all(in_tank(l) for l in walls), "walls: the vessel stays inside the walls")
check(max(l["vessel"]["pos"][0] for l in walls) == 15.8999996 and
      max(l["vessel"]["pos"][2] for l in walls) == 9.89999962 and
      min(l["vessel"]["pos"][2] for l in walls) == -9.89999962, "walls: the walls were reached")
limits = vessel_lines("limits.jsonl")
check(min(l["vessel"]["pitch"] for l in limits) == -60 and max(l["vessel"]["pitch"] for l in limits) == 60,
      "limits: pitch stops at 60 both ways")
check(max(l["vessel"]["roll"] for l in limits) == 45 and min(l["vessel"]["roll"] for l in limits) >= -45,
      "limits: roll stops at 45")
check(max(l["vessel"]["pos"][1] for l in limits) == 14, "limits: the vessel is held at y = 14")
check(all(1.5 <= l["periscope"]["length"] <= max(1.5, 14 - l["vessel"]["pos"][1]) + 1e-6
          for l in limits if l["tick"] > 0), "limits: the periscope stays within its bounds")

# bursts: the pool fills to all 1000 slots and keeps wrapping.
bursts = vessel_lines("bursts.jsonl")
check(max(l["bubbles"]["active"] for l in bursts) == 1000, "bursts: the pool filled up")
check(all(0 <= l["bubbles"]["lastSlot"] <= 999 for l in bursts), "bursts: lastSlot stays in the pool")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failed" if failures else "all trace checks passed")
sys.exit(1 if failures else 0)

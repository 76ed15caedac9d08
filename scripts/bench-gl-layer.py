#!/usr/bin/env python3
"""Times the frame benchmark over the system's OpenGL and over the project's
OpenGL 1.1 layer on OpenGL ES 2, paired round by round, and prints a
Markdown table for each picture size and bubble population, on all cores
and pinned to two: the median of each build's frame time and main-thread
CPU time (what the calls cost, without the rasteriser's threads), and the
min / median / max over the rounds of the layer's time over the system's.

    bench-gl-layer.py GL_BUILD ES2_BUILD [--rounds N] [--pin CPUS]
                      [--populations LIST]

GL_BUILD and ES2_BUILD are build folders of the default and of the
-DTHALASSOR_GL=ES2 configuration, each with bench/render/render_bench.
Each round runs both builds' benchmark for the case, one after the other,
the first of the two alternating from round to round, and gives one ratio:
a change in the machine's load falls on both sides of a pair alike. Rounds
default to 5. --pin takes the CPU list (as taskset -c takes it) of the
pinned runs, 0,1 unless given; "none" leaves them out. --populations picks
of 0 (no bubbles), 1 (676, after the idle run) and 2 (all 1000 slots),
comma-separated; all three unless given. The runs keep the priority the
script has. The load average at the start and the end is printed with the
table: absolute times are not comparable between machines or loads, the
ratios are the figures."""

import json
import os
import statistics
import subprocess
import sys
import time

SIZES = [(640, 480), (1920, 1080)]
POPULATIONS = {0: "no bubbles", 1: "after the idle run", 2: "all 1000 slots"}


def fail(message):
    print(f"bench-gl-layer.py: {message}", file=sys.stderr)
    sys.exit(2)


def run_case(build, pin, width, height, population):
    """Real and main-thread CPU time in ms of one benchmark run of the case, and its bubble count."""
    binary = os.path.join(build, "bench", "render", "render_bench")
    name = f"^frame/width:{width}/height:{height}/population:{population}/real_time$"
    command = [binary, f"--benchmark_filter={name}", "--benchmark_format=json", "--benchmark_min_time=0.5"]
    if pin is not None:
        command = ["taskset", "-c", pin] + command
    out = subprocess.run(command, capture_output=True, text=True)
    if out.returncode != 0:
        fail(f"{' '.join(command)} failed ({out.returncode}): {out.stderr.strip()}")
    results = [b for b in json.loads(out.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    if len(results) != 1:
        fail(f"{binary} gave no single result for {name}")
    result = results[0]
    if result.get("error_occurred"):
        fail(f"{binary}: {result.get('error_message')}")
    return result["real_time"], result["cpu_time"], int(result["bubbles"])


def spread(values, digits):
    return " / ".join(f"{v:.{digits}f}" for v in (min(values), statistics.median(values), max(values)))


def parse(args):
    options = {"rounds": 5, "pin": "0,1", "populations": [0, 1, 2]}
    builds = []
    i = 0
    while i < len(args):
        arg = args[i]
        if arg in ("--rounds", "--pin", "--populations"):
            if i + 1 >= len(args):
                fail(f"{arg} needs a value (try --help)")
            value = args[i + 1]
            if arg == "--rounds":
                if not value.isdigit() or int(value) < 1:
                    fail("--rounds needs a whole number of at least 1")
                options["rounds"] = int(value)
            elif arg == "--pin":
                if value != "none" and not all(p.replace("-", "").isdigit() for p in value.split(",")):
                    fail(f"--pin needs a CPU list such as 0,1 or none, not '{value}'")
                options["pin"] = None if value == "none" else value
            else:
                picked = value.split(",")
                if not picked or any(p not in ("0", "1", "2") for p in picked):
                    fail(f"--populations takes 0, 1 and 2, comma-separated, not '{value}'")
                options["populations"] = sorted({int(p) for p in picked})
            i += 2
        elif arg.startswith("-"):
            fail(f"unknown option '{arg}' (try --help)")
        else:
            builds.append(arg)
            i += 1
    if len(builds) != 2:
        fail("needs the GL and the ES2 build folders (try --help)")
    for build in builds:
        if not os.access(os.path.join(build, "bench", "render", "render_bench"), os.X_OK):
            fail(f"no bench/render/render_bench in {build}")
    return builds, options


def main():
    args = sys.argv[1:]
    if any(a in ("-h", "--help") for a in args):
        print(__doc__.strip())
        return 0
    (gl_build, es2_build), options = parse(args)
    pins = [None] + ([options["pin"]] if options["pin"] is not None else [])
    load = os.getloadavg()
    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {os.cpu_count()} CPUs, "
          f"{options['rounds']} paired rounds, load average at the start {load[0]:.1f}\n")
    print("| Cores | Picture | Bubbles | Frame: GL (ms) | Frame: layer (ms) | Layer / GL, min / median / max "
          "| Main thread: GL (ms) | Main thread: layer (ms) | Layer / GL, min / median / max |")
    print("|---|---|---|---|---|---|---|---|---|")
    for pin in pins:
        for width, height in SIZES:
            for population in options["populations"]:
                real = {gl_build: [], es2_build: []}
                cpu = {gl_build: [], es2_build: []}
                bubbles = 0
                for round_number in range(options["rounds"]):
                    order = (gl_build, es2_build) if round_number % 2 == 0 else (es2_build, gl_build)
                    for build in order:
                        ms, cpu_ms, bubbles = run_case(build, pin, width, height, population)
                        real[build].append(ms)
                        cpu[build].append(cpu_ms)
                cores = "all" if pin is None else f"`taskset -c {pin}`"
                row = f"| {cores} | {width} x {height} | {bubbles} ({POPULATIONS[population]})"
                for times in (real, cpu):
                    ratios = [e / g for g, e in zip(times[gl_build], times[es2_build])]
                    row += (f" | {statistics.median(times[gl_build]):.2f}"
                            f" | {statistics.median(times[es2_build]):.2f} | {spread(ratios, 3)}")
                print(row + " |", flush=True)
    print(f"\nLoad average at the end {os.getloadavg()[0]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

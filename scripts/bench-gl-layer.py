#!/usr/bin/env python3
"""Times the frame benchmark over the system's OpenGL and over the project's
OpenGL 1.1 layer on OpenGL ES 2, side by side in one run, and prints a
Markdown table of the medians and their ratio for each picture size and
bubble population: the frame's time, and the main thread's CPU time alone
(what the calls cost, without the rasteriser's threads).

    bench-gl-layer.py GL_BUILD ES2_BUILD [--rounds N]

GL_BUILD and ES2_BUILD are build folders of the default and of the
-DTHALASSOR_GL=ES2 configuration, each with bench/render/render_bench. The
two are run in turn, case by case, N rounds (default 5), so that a change in
the machine's load falls on both alike; absolute times are not comparable
between machines, the ratio is the figure."""

import json
import os
import statistics
import subprocess
import sys

CASES = [(640, 480, 0), (640, 480, 1), (640, 480, 2), (1920, 1080, 0), (1920, 1080, 1), (1920, 1080, 2)]
POPULATIONS = {0: "no bubbles", 1: "after the idle run", 2: "all 1000 slots"}


def run_case(build, width, height, population):
    """Real and main-thread CPU time in ms of one benchmark run of the case, and its bubble count."""
    binary = os.path.join(build, "bench", "render", "render_bench")
    name = f"^frame/width:{width}/height:{height}/population:{population}/real_time$"
    out = subprocess.run([binary, f"--benchmark_filter={name}", "--benchmark_format=json",
                          "--benchmark_min_time=0.5"], check=True, capture_output=True, text=True)
    results = [b for b in json.loads(out.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    if len(results) != 1:
        raise SystemExit(f"bench-gl-layer.py: {binary} gave no single result for {name}")
    result = results[0]
    if result.get("error_occurred"):
        raise SystemExit(f"bench-gl-layer.py: {binary}: {result.get('error_message')}")
    return result["real_time"], result["cpu_time"], int(result["bubbles"])


def main():
    args = sys.argv[1:]
    if any(a in ("-h", "--help") for a in args):
        print(__doc__.strip())
        return 0
    rounds = 5
    if "--rounds" in args:
        at = args.index("--rounds")
        if at + 1 >= len(args) or not args[at + 1].isdigit() or int(args[at + 1]) < 1:
            print("bench-gl-layer.py: --rounds needs a whole number of at least 1", file=sys.stderr)
            return 2
        rounds = int(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        print("bench-gl-layer.py: needs the GL and the ES2 build folders (try --help)", file=sys.stderr)
        return 2
    for build in args:
        if not os.access(os.path.join(build, "bench", "render", "render_bench"), os.X_OK):
            print(f"bench-gl-layer.py: no bench/render/render_bench in {build}", file=sys.stderr)
            return 2
    gl_build, es2_build = args
    print("| Picture | Bubbles | Frame: GL (ms) | Frame: layer (ms) | Layer / GL "
          "| Main thread: GL (ms) | Main thread: layer (ms) | Layer / GL |")
    print("|---|---|---|---|---|---|---|---|")
    for width, height, population in CASES:
        real = {gl_build: [], es2_build: []}
        cpu = {gl_build: [], es2_build: []}
        bubbles = 0
        for _ in range(rounds):
            for build in (gl_build, es2_build):
                ms, cpu_ms, bubbles = run_case(build, width, height, population)
                real[build].append(ms)
                cpu[build].append(cpu_ms)
        row = f"| {width} x {height} | {bubbles} ({POPULATIONS[population]})"
        for times in (real, cpu):
            gl = statistics.median(times[gl_build])
            es2 = statistics.median(times[es2_build])
            row += f" | {gl:.2f} | {es2:.2f} | {100 * es2 / gl:.0f} %"
        print(row + " |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Measures the desktop program over the OpenGL 1.1 layer (an ES2 build's
thalassor-es2) beside the fixed-function program, under Xvfb.

    measure_layer_program.py --build BUILD --layer-build ES2_BUILD [--size WxH]
                             [--cpus LIST] [--rounds N] [--seconds S]

In each round the fixed-function program (BUILD/app/thalassor) and the
program over the layer (ES2_BUILD/app/thalassor-es2) run one after the
other, the order changing from round to round, each on a private Xvfb with
its window resized to the size (1920 x 1080 unless --size says otherwise).
Each is measured for S seconds from 2 s after the resized window's first
frame: the frames it showed (a preloaded shim counts the buffer swaps), the
CPU time of its process (llvmpipe's threads included) and of its Xvfb
(/proc). With --cpus (as taskset -c takes it, e.g. 0,1) the programs, their
servers and this script run on those cores alone. The layer's sessions are
recorded and each recording is checked with thalassor-trace --verify.

Prints each round, then min / median / max over the rounds and the ratios
of the two programs round by round."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import harness  # noqa: E402
from processes import cpu_seconds, frame_count, stop_process  # noqa: E402

WARM_UP_S = 2.0


def parse_cpus(text):
    """A taskset -c list (0,1 or 0-3,6) as a set of core numbers."""
    cores = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        low, high = int(first), int(last or first)
        if low < 0 or high < low:
            raise ValueError(part)
        cores.update(range(low, high + 1))
    return cores


def run(program, textures, counter, trace, size, seconds, scratch, name):
    """(frames/s, program CPU %, Xvfb CPU %, verification or None)."""
    width, height = size
    server = harness.XServer(width + 64, height + 64)
    count = os.path.join(scratch, name + "-count")
    recording = os.path.join(scratch, name + ".txt") if trace else None
    try:
        env = server.env()
        env.update({"LD_PRELOAD": counter, "THALASSOR_SWAP_COUNT": count})
        if recording:
            env["THALASSOR_RECORD"] = recording
        process = subprocess.Popen([program], cwd=textures, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            window = harness.wait_until("the window", lambda: server.run(
                "xdotool", "search", "--name", harness.TITLE, check=False).split(), 30)[0]
            server.run("xdotool", "windowsize", window.decode(), str(width), str(height))
            harness.wait_until("the first frame", lambda: frame_count(count) >= 1, 60, every=0.01)
            time.sleep(WARM_UP_S)
            t0 = time.monotonic()
            cpu0, xcpu0, frames0 = cpu_seconds(process.pid), cpu_seconds(server.process.pid), \
                frame_count(count)
            time.sleep(seconds)
            t1 = time.monotonic()
            cpu1, xcpu1, frames1 = cpu_seconds(process.pid), cpu_seconds(server.process.pid), \
                frame_count(count)
        finally:
            stop_process(process)
        figures = ((frames1 - frames0) / (t1 - t0), (cpu1 - cpu0) / (t1 - t0) * 100.0,
                   (xcpu1 - xcpu0) / (t1 - t0) * 100.0)
        verified = None
        if recording:
            done = subprocess.run([trace, "--verify", recording], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            verified = (done.returncode, done.stdout.strip())
        return figures + (verified,)
    finally:
        server.stop()


def spread(values, form):
    return " / ".join(form % v for v in (min(values), statistics.median(values), max(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the normal build (app/thalassor)")
    parser.add_argument("--layer-build", required=True, help="an ES2 build (app/thalassor-es2)")
    parser.add_argument("--layer-program", action="append",
                        help="a program over the layer, if not LAYER_BUILD/app/thalassor-es2 "
                        "(given again: each of them)")
    parser.add_argument("--size", default="1920x1080", help="the window's size (default 1920x1080)")
    parser.add_argument("--cpus", help="run on these cores alone, as taskset -c takes them")
    parser.add_argument("--rounds", type=int, default=5, help="paired rounds (default 5)")
    parser.add_argument("--seconds", type=float, default=10.0,
                        help="measured seconds of each run (default 10)")
    args = parser.parse_args()
    name = "measure_layer_program.py"
    if args.rounds < 1 or args.seconds <= 0:
        print("%s: --rounds and --seconds must be positive" % name, file=sys.stderr)
        return 2
    try:
        size = tuple(int(v) for v in args.size.split("x"))
    except ValueError:
        size = ()
    if len(size) != 2 or not all(0 < v <= 4096 for v in size):
        print("%s: --size is WIDTHxHEIGHT, each 1 to 4096, not '%s'" % (name, args.size),
              file=sys.stderr)
        return 2
    if args.cpus:
        try:
            cores = parse_cpus(args.cpus)
            os.sched_setaffinity(0, cores)  # inherited by every process started here
        except (ValueError, OSError) as error:
            print("%s: --cpus '%s' is not a set of this machine's cores (%s)"
                  % (name, args.cpus, error), file=sys.stderr)
            return 2
    build, layer_build = os.path.abspath(args.build), os.path.abspath(args.layer_build)
    layer_programs = [os.path.abspath(p) for p in args.layer_program or
                      [os.path.join(layer_build, "app", "thalassor-es2")]]
    contenders = [("fixed", os.path.join(build, "app", "thalassor"))] + \
        [("layer" if len(layer_programs) == 1 else "layer %d" % (i + 1), p)
         for i, p in enumerate(layer_programs)]
    counter = os.path.join(build, "tests", "support", "libthalassor_swap_counter.so")
    trace = os.path.join(layer_build, "tools", "thalassor-trace")
    textures = os.path.join(build, "app")
    missing = [p for _, p in contenders + [("", counter), ("", trace)] if not os.path.exists(p)]
    if missing:
        print("%s: missing %s: build both builds first (the normal one with its tests)"
              % (name, ", ".join(missing)), file=sys.stderr)
        return 2

    scratch = tempfile.mkdtemp(prefix="thalassor-measure-layer-")
    figures = {who: [] for who, _ in contenders}
    verified = []
    try:
        for index in range(args.rounds):
            # Each takes each place in turn.
            turn = index % len(contenders)
            for who, program in contenders[turn:] + contenders[:turn]:
                layer = who != "fixed"
                result = run(program, textures, counter, trace if layer else None, size,
                             args.seconds, scratch, "%s-%d" % (who.replace(" ", ""), index))
                figures[who].append(result[:3])
                if result[3] is not None:
                    verified.append(result[3])
                print("round %d %-8s %5.1f frames/s, %5.1f %% CPU, Xvfb %5.1f %%"
                      % ((index + 1, who) + result[:3]), flush=True)
    finally:
        shutil.rmtree(scratch, True)

    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    print("\nat %d x %d%s, %d paired rounds of %.0f s (min / median / max), load average %s:"
          % (size[0], size[1], " on cores %s" % args.cpus if args.cpus else "", args.rounds,
             args.seconds, load))
    for who, program in contenders:
        rows = figures[who]
        print("%-8s %s frames/s, CPU %s %% of one core, Xvfb %s %%  (%s)"
              % (who, spread([r[0] for r in rows], "%.1f"), spread([r[1] for r in rows], "%.1f"),
                 spread([r[2] for r in rows], "%.1f"), os.path.relpath(program)))
    for who, _ in contenders[1:]:
        pairs = list(zip(figures[who], figures["fixed"]))
        print("%s / fixed, by round: frames %s, CPU %s, CPU with Xvfb %s"
              % (who, spread([l[0] / f[0] for l, f in pairs], "%.2f"),
                 spread([l[1] / f[1] for l, f in pairs], "%.2f"),
                 spread([(l[1] + l[2]) / (f[1] + f[2]) for l, f in pairs], "%.2f")))
    good = sum(1 for code, _ in verified if code == 0)
    print("recordings over the layer: %d of %d verified (%s)"
          % (good, len(verified), verified[-1][1]))
    return 0 if good == len(verified) else 1


if __name__ == "__main__":
    sys.exit(main())

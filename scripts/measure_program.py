#!/usr/bin/env python3
"""Measures the running program under Xvfb without changing it: frames per
second (a preloaded shim counts the buffer swaps), simulated time against
the wall clock, CPU use, peak memory and the time from start to the first
frame.

Simulated time is read from the program's own memory: the slow ripple phase
advances by a fixed single-precision step once per tick, so replaying that
float arithmetic from one reading to the next tells how many ticks ran."""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402

TICK_MS = 20
RIPPLE_STEP = struct.unpack("f", struct.pack("f", 0.03))[0]  # the slow phase's step per tick


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def ticks_between(start, end, limit):
    """Ticks that take the slow ripple phase from start to end."""
    phase, n = start, 0
    while phase != end:
        phase = f32(phase + RIPPLE_STEP)
        if phase > 360.0:
            phase = f32(phase - 360.0)
        n += 1
        if n > limit:
            raise RuntimeError("the ripple phase did not reach %r within %d ticks" % (end, limit))
    return n


def addresses(pid):
    """Run-time addresses of the slow ripple phase (from the program's debug
    information) and of the shim's running frame count."""
    out = subprocess.run(["gdb", "-nx", "-batch", "-p", str(pid),
                          "-ex", "print &world.causticPhaseB",
                          "-ex", "print (unsigned long *) &thalassorSwapCount"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60).stdout.decode()
    phase = re.search(r"\(float \*\) (0x[0-9a-f]+)", out)
    swaps = re.search(r"\(unsigned long \*\) (0x[0-9a-f]+)", out)
    if not phase or not swaps:
        raise RuntimeError("gdb found no world.causticPhaseB or thalassorSwapCount (a build "
                           "with debug information is needed):\n" + out)
    return int(phase.group(1), 16), int(swaps.group(1), 16)


def read_memory(pid, address, form):
    with open("/proc/%d/mem" % pid, "rb") as mem:
        mem.seek(address)
        return struct.unpack(form, mem.read(struct.calcsize(form)))[0]


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / float(os.sysconf("SC_CLK_TCK"))


def status_kib(pid, key):
    for line in open("/proc/%d/status" % pid):
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build directory with app/thalassor")
    parser.add_argument("--seconds", type=float, default=60.0, help="length of the measured run")
    args = parser.parse_args()

    os.environ["THALASSOR_PROGRAM"] = os.path.join(args.build, "app", "thalassor")
    os.environ["THALASSOR_SWAP_COUNTER"] = os.path.join(args.build, "tests", "e2e",
                                                        "libthalassor_swap_counter.so")
    for path in (os.environ["THALASSOR_PROGRAM"], os.environ["THALASSOR_SWAP_COUNTER"]):
        if not os.path.exists(path):
            print("measure: %s is missing: build the targets thalassor and "
                  "thalassor_swap_counter first" % path, file=sys.stderr)
            return 2

    logdir = tempfile.mkdtemp(prefix="thalassor-measure-")
    log = os.path.join(logdir, "swaps.txt")
    server = harness.XServer()
    program = None
    try:
        launched_ns = time.monotonic_ns()
        program = harness.Program(server, env=harness.swap_counter_env(log), count_frames=False)
        first = harness.wait_until("the first frame", lambda: harness.read_swap_log(log), 60)
        program.find_window()
        pid = program.process.pid
        phase_at, swaps_at = addresses(pid)
        time.sleep(1.0)  # past the stop that gdb's attach made

        def sample():
            return (time.monotonic(), read_memory(pid, phase_at, "f"),
                    read_memory(pid, swaps_at, "Q"), cpu_seconds(pid))
        t0, phase0, swaps0, cpu0 = sample()
        time.sleep(args.seconds)
        t1, phase1, swaps1, cpu1 = sample()
        peak_kib = status_kib(pid, "VmHWM")
        rss_kib = status_kib(pid, "VmRSS")

        program.point_at(320, 240)
        program.key("Escape")
        status = program.wait_exit()
        totals = harness.read_swap_log(log)
    finally:
        if program:
            program.stop()
        server.stop()

    wall_ms = (t1 - t0) * 1000.0
    ticks = ticks_between(phase0, phase1, int(wall_ms / TICK_MS * 2) + 100)
    sim_ms = ticks * TICK_MS
    print("run of %.1f s, exit status %d" % (t1 - t0, status))
    print("frames per second        %.2f  (%d frames in the measured %.1f s; %d in the whole run)"
          % ((swaps1 - swaps0) / (t1 - t0), swaps1 - swaps0, t1 - t0, totals["swaps"]))
    print("simulated against wall   %d ms in %.0f ms: %.4f, drift %+.0f ms"
          % (sim_ms, wall_ms, sim_ms / wall_ms, sim_ms - wall_ms))
    print("CPU use                  %.1f %% of one core" % ((cpu1 - cpu0) / (t1 - t0) * 100.0))
    print("peak memory              %.1f MiB resident (%.1f MiB at the end)"
          % (peak_kib / 1024.0, rss_kib / 1024.0))
    print("start to first frame     %.0f ms" % ((first["first_swap_ns"] - launched_ns) / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Measures the running program under Xvfb without changing it: frames per
second (a preloaded shim counts the buffer swaps), simulated time against
the wall clock, CPU use, peak memory and the time from start to the first
frame.

Simulated time is read from the program's own memory: the slow ripple phase
advances by a fixed single-precision step once per tick, so replaying that
float arithmetic from one reading to the next tells how many ticks ran.

With --launcher (the Windows build under Wine): frames are counted from
Wine's trace of the buffer swaps, the ripple phase's address is the world
record's symbol in the Windows program where Wine mapped it plus the field's
offset (from the Linux build's debug information: the record's layout is
the same), and the CPU of Wine's own processes for the prefix (its server,
desktop and services) is reported beside the program's.

With --size the window is resized (as a user drags it) before the measured
span; with --warmup the span begins that many seconds after the first
frame; --json ends the output with the figures as one line of JSON."""

import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import harness  # noqa: E402
from processes import cpu_seconds  # noqa: E402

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


def windows_phase_address(pid, program, native_program):
    """Run-time address of world.causticPhaseB in the Windows program."""
    nm = subprocess.run(["x86_64-w64-mingw32-nm", program], stdout=subprocess.PIPE,
                        stderr=subprocess.STDOUT, timeout=60).stdout.decode()
    symbol = re.search(r"^([0-9a-f]+) [BDbd] world$", nm, re.M)
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], stdout=subprocess.PIPE,
                             timeout=60).stdout.decode()
    image_base = re.search(r"ImageBase\s+([0-9a-fA-F]+)", headers)
    offset = subprocess.run(["gdb", "-nx", "-batch", "-ex",
                             "print (long) ((char *) &world.causticPhaseB - (char *) &world)",
                             native_program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=60).stdout.decode()
    field = re.search(r"\$1 = (\d+)", offset)
    if not symbol or not image_base or not field:
        raise RuntimeError("no symbol world in %s (an unstripped build is needed) or no offset of "
                           "causticPhaseB from %s" % (program, native_program))
    name = os.path.basename(program)
    starts = [int(line.split("-")[0], 16) for line in open("/proc/%d/maps" % pid)
              if line.rstrip().endswith(name)]
    if not starts:
        raise RuntimeError("Wine has not mapped %s into process %d" % (name, pid))
    return min(starts) + int(symbol.group(1), 16) - int(image_base.group(1), 16) + int(field.group(1))


def wine_processes(prefix, exclude):
    """Process ids of Wine's own processes for the prefix, not exclude."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == exclude:
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if ("WINEPREFIX=%s" % prefix).encode() in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            pass
    return pids


def read_memory(pid, address, form):
    with open("/proc/%d/mem" % pid, "rb") as mem:
        mem.seek(address)
        return struct.unpack(form, mem.read(struct.calcsize(form)))[0]


def status_kib(pid, key):
    for line in open("/proc/%d/status" % pid):
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def size_argument(text):
    match = re.fullmatch(r"(\d+)x(\d+)", text)
    if not match or not all(16 <= int(v) <= 8192 for v in match.groups()):
        raise argparse.ArgumentTypeError("%r is not a size WIDTHxHEIGHT (16 to 8192 each)" % text)
    return int(match.group(1)), int(match.group(2))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="build directory with app/thalassor")
    parser.add_argument("--seconds", type=float, default=60.0, help="length of the measured run")
    parser.add_argument("--launcher", help="run the program through this command (Wine)")
    parser.add_argument("--program", help="with --launcher: the Windows program")
    parser.add_argument("--wine-prefix", help="with --launcher: Wine's prefix, for its processes")
    parser.add_argument("--size", type=size_argument,
                        help="resize the window to WIDTHxHEIGHT before the measured run")
    parser.add_argument("--warmup", type=float,
                        help="begin the measured run this many seconds after the first frame "
                             "(default: a second after the addresses are read)")
    parser.add_argument("--json", action="store_true",
                        help="end with one line of JSON with the figures")
    args = parser.parse_args()
    if args.seconds <= 0 or (args.warmup is not None and args.warmup < 0):
        parser.error("--seconds must be above 0 and --warmup not below 0")

    args.build = os.path.abspath(args.build)  # the program runs in a folder of its own
    native_program = os.path.join(args.build, "app", "thalassor")
    if args.launcher:
        os.environ["THALASSOR_LAUNCHER"] = args.launcher
        os.environ["THALASSOR_PROGRAM"] = args.program
        os.environ["THALASSOR_TEXTURE_DIR"] = os.path.dirname(args.program)
        needed = (args.program, native_program)
    else:
        os.environ["THALASSOR_PROGRAM"] = native_program
        os.environ["THALASSOR_SWAP_COUNTER"] = os.path.join(args.build, "tests", "support",
                                                            "libthalassor_swap_counter.so")
        needed = (os.environ["THALASSOR_PROGRAM"], os.environ["THALASSOR_SWAP_COUNTER"])
    for path in needed:
        if not os.path.exists(path):
            print("measure: %s is missing: build the targets thalassor and "
                  "thalassor_swap_counter first" % path, file=sys.stderr)
            return 2

    if args.launcher and args.wine_prefix:
        # A Wine session still ending (after a program run without a
        # display) would take the program in without a display.
        wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
        subprocess.run([wineserver, "-w"], env=dict(os.environ, WINEPREFIX=args.wine_prefix),
                       timeout=120)

    logdir = tempfile.mkdtemp(prefix="thalassor-measure-")
    log = os.path.join(logdir, "swaps.txt")
    # Room on the screen for the window at the size asked for.
    server = (harness.XServer(max(1280, args.size[0] + 64), max(1024, args.size[1] + 64))
              if args.size else harness.XServer())
    program = None
    try:
        launched_ns = time.monotonic_ns()
        if args.launcher:
            program = harness.Program(server)
            harness.wait_until("the first frame", lambda: program.frames() >= 1, 60, every=0.002)
            first = {"first_swap_ns": time.monotonic_ns()}
        else:
            program = harness.Program(server, env=harness.swap_counter_env(log), count_frames=False)
            first = harness.wait_until("the first frame", lambda: harness.read_swap_log(log), 60)
        first_seen = time.monotonic()
        program.find_window()
        if args.size:
            program.resize(*args.size)
            harness.wait_until("the window at %d x %d" % args.size,
                               lambda: program.geometry()[2:] == args.size, 30)
        pid = program.process.pid
        if args.launcher:
            phase_at = windows_phase_address(pid, args.program, native_program)
            wine_pids = wine_processes(args.wine_prefix, pid) if args.wine_prefix else []
        else:
            phase_at, swaps_at = addresses(pid)
            wine_pids = []
        time.sleep(1.0)  # past the stop that gdb's attach made
        if args.warmup is not None:
            time.sleep(max(0.0, first_seen + args.warmup - time.monotonic()))

        def swaps():
            return program.frames() if args.launcher else read_memory(pid, swaps_at, "Q")

        def wine_cpu():
            total = 0.0
            for p in wine_pids:
                try:
                    total += cpu_seconds(p)
                except OSError:
                    pass
            return total

        def sample():
            return (time.monotonic(), read_memory(pid, phase_at, "f"), swaps(), cpu_seconds(pid),
                    wine_cpu())
        t0, phase0, swaps0, cpu0, wine0 = sample()
        time.sleep(args.seconds)
        t1, phase1, swaps1, cpu1, wine1 = sample()
        peak_kib = status_kib(pid, "VmHWM")
        rss_kib = status_kib(pid, "VmRSS")

        program.point_at(320, 240)
        program.key("Escape")
        status = program.wait_exit()
        totals = {"swaps": program.frames()} if args.launcher else harness.read_swap_log(log)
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
    if wine_pids:
        print("CPU of Wine's processes  %.1f %% of one core (server, desktop, services)"
              % ((wine1 - wine0) / (t1 - t0) * 100.0))
    print("peak memory              %.1f MiB resident (%.1f MiB at the end)"
          % (peak_kib / 1024.0, rss_kib / 1024.0))
    print("start to first frame     %.0f ms" % ((first["first_swap_ns"] - launched_ns) / 1e6))
    if args.json:
        print(json.dumps({"size": "%dx%d" % (args.size or (640, 480)), "seconds": t1 - t0,
                          "frames": swaps1 - swaps0, "fps": (swaps1 - swaps0) / (t1 - t0),
                          "cpu_percent": (cpu1 - cpu0) / (t1 - t0) * 100.0,
                          "sim_over_wall": sim_ms / wall_ms,
                          "first_frame_ms": (first["first_swap_ns"] - launched_ns) / 1e6}))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Measures the Windows screensaver under Wine on Xvfb against the windowed
program at the same size, round by round, interleaved: the CPU each uses
over the same length of run (the program polls its clock between ticks, the
saver sleeps), frames per second, and for the saver the time from its start
("thalassor.scr /s") to its first frame. Prints each round and then min /
median / max.

    measure_windows_saver.py --windows-build DIR [--rounds N] [--seconds S]
                     [--width W --height H]

DIR is the Windows build (its wine-run, app/thalassor.exe and
app/thalassor.scr); `scripts/measure-program.sh --saver` builds it and
runs this."""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import harness  # noqa: E402
from processes import cpu_seconds  # noqa: E402


def measure(program, seconds):
    """(CPU % of one core, frames per second) over seconds of a running program."""
    pid = program.process.pid
    t0, cpu0, frames0 = time.monotonic(), cpu_seconds(pid), program.frames()
    time.sleep(seconds)
    t1, cpu1, frames1 = time.monotonic(), cpu_seconds(pid), program.frames()
    return (cpu1 - cpu0) / (t1 - t0) * 100.0, (frames1 - frames0) / (t1 - t0)


def windowed(build, size, seconds):
    server = harness.XServer(size[0] + 100, size[1] + 100)
    program = None
    try:
        program = harness.Program(server)
        program.shown()
        program.resize(*size)
        program.after_frames(20, 60)
        result = measure(program, seconds)
        program.key("Escape")
        program.wait_exit(30)
        return result
    finally:
        if program:
            program.stop()
        server.stop()


def saver(build, size, seconds):
    server = harness.XServer(*size)
    program = None
    try:
        command = harness.launcher()
        started = time.monotonic()
        program = harness.Program(server, program=command[0],
                                  args=command[1:] + [os.path.join(build, "app", "thalassor.scr"), "/s"],
                                  textures=())
        harness.wait_until("the first frame", lambda: program.frames() >= 1, 60, every=0.002)
        first_ms = (time.monotonic() - started) * 1000.0
        program.find_window()
        program.after_frames(20, 60)
        cpu, fps = measure(program, seconds)
        server.run("xdotool", "key", "a")
        program.wait_exit(30)
        return cpu, fps, first_ms
    finally:
        if program:
            program.stop()
        server.stop()


def spread(values, form):
    return "%s / %s / %s" % (form % min(values), form % statistics.median(values), form % max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--width", type=int, default=1024)
    parser.add_argument("--height", type=int, default=768)
    args = parser.parse_args()
    build = os.path.abspath(args.windows_build)
    os.environ["THALASSOR_LAUNCHER"] = os.path.join(build, "wine-run")
    os.environ["THALASSOR_PROGRAM"] = os.path.join(build, "app", "thalassor.exe")
    os.environ["THALASSOR_TEXTURE_DIR"] = os.path.join(build, "app")
    for path in (os.environ["THALASSOR_LAUNCHER"], os.environ["THALASSOR_PROGRAM"],
                 os.path.join(build, "app", "thalassor.scr")):
        if not os.path.exists(path):
            print("measure_saver.py: %s is missing: run scripts/build-windows.sh" % path, file=sys.stderr)
            return 2
    size = (args.width, args.height)
    program_rows, saver_rows = [], []
    for n in range(1, args.rounds + 1):
        program_rows.append(windowed(build, size, args.seconds))
        saver_rows.append(saver(build, size, args.seconds))
        (pc, pf), (sc, sf, first) = program_rows[-1], saver_rows[-1]
        print("round %d: program %.0f %% CPU, %.1f fps; saver %.0f %% CPU, %.1f fps, first frame %.0f ms"
              % (n, pc, pf, sc, sf, first), flush=True)
    print("%dx%d, %d rounds of %.0f s, min / median / max:" % (size + (args.rounds, args.seconds)))
    print("  CPU, %% of one core   program %s   saver %s"
          % (spread([r[0] for r in program_rows], "%.0f"), spread([r[0] for r in saver_rows], "%.0f")))
    print("  frames per second   program %s   saver %s"
          % (spread([r[1] for r in program_rows], "%.1f"), spread([r[1] for r in saver_rows], "%.1f")))
    print("  saver start to first frame  %s ms" % spread([r[2] for r in saver_rows], "%.0f"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Measures the screensaver beside the windowed program, under Xvfb.

    measure_saver.py --build BUILD [--layer-build ES2_BUILD] [--size WxH] [--rounds N]
                     [--seconds S] [--activations N]

CPU and frames: in each round the windowed program (its window resized to
the size, 1024 x 768 unless --size says otherwise) and the screensaver
(drawing into another client's window of that size, as in the settings
dialog's preview) run one after the other, each on a private Xvfb, the
order changing from round to round; with --layer-build, also the screensaver
of an ES2 build, drawing OpenGL ES 2 through the OpenGL 1.1 layer. Each is
measured for S seconds from 2 s after its first frame: the CPU time of its
process (/proc) and the frames it showed (a preloaded shim counts the buffer
swaps). The screensaver's sessions are recorded, and each recording is
checked with thalassor-trace --verify.

Activate to first frame: the real xscreensaver daemon (as nobody when run as
root, with a private HOME listing only the built hack, fade off) is told to
activate N times; each time from the command to the hack's first buffer
swap.

Prints min / median / max over the rounds. Needs the build's thalassor,
thalassor (screensaver), thalassor-trace, the swap counter and the preview
window helper; Xvfb, xdotool and xscreensaver."""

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

WIDTH, HEIGHT = 1024, 768  # unless --size says otherwise
WARM_UP_S = 2.0


def ended(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class Paths:
    def __init__(self, build):
        self.program = os.path.join(build, "app", "thalassor")
        self.saver = os.path.join(build, "saver", "thalassor")
        self.trace = os.path.join(build, "tools", "thalassor-trace")
        self.counter = os.path.join(build, "tests", "support", "libthalassor_swap_counter.so")
        self.preview = os.path.join(build, "tests", "saver", "thalassor_preview_window")
        self.textures = os.path.join(build, "app")

    def missing(self):
        return [p for p in (self.program, self.saver, self.trace, self.counter, self.preview)
                if not os.path.exists(p)]


def measure(process, count_path, seconds):
    """CPU share of one core and frames per second over `seconds`, from
    WARM_UP_S after the first frame."""
    harness.wait_until("the first frame", lambda: frame_count(count_path) >= 1, 60, every=0.01)
    time.sleep(WARM_UP_S)
    t0, cpu0, frames0 = time.monotonic(), cpu_seconds(process.pid), frame_count(count_path)
    time.sleep(seconds)
    t1, cpu1, frames1 = time.monotonic(), cpu_seconds(process.pid), frame_count(count_path)
    return (cpu1 - cpu0) / (t1 - t0) * 100.0, (frames1 - frames0) / (t1 - t0)


def big_screen():
    return max(1280, WIDTH + 64), max(1024, HEIGHT + 64)


def run_program(paths, seconds, scratch):
    server = harness.XServer(*big_screen())
    count = os.path.join(scratch, "program-count")
    try:
        env = server.env()
        env.update({"LD_PRELOAD": paths.counter, "THALASSOR_SWAP_COUNT": count})
        process = subprocess.Popen([paths.program], cwd=paths.textures, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = harness.wait_until("the window", lambda: server.run(
                "xdotool", "search", "--name", harness.TITLE, check=False).split(), 20)[0]
            server.run("xdotool", "windowsize", window.decode(), str(WIDTH), str(HEIGHT))
            return measure(process, count, seconds)
        finally:
            stop_process(process)
    finally:
        server.stop()


def run_saver(paths, seconds, scratch, index, saver=None):
    server = harness.XServer(*big_screen())
    count = os.path.join(scratch, "saver-count-%d" % index)
    recording = os.path.join(scratch, "saver-%d.txt" % index)
    helper = None
    try:
        helper = subprocess.Popen([paths.preview, str(WIDTH), str(HEIGHT)], env=server.env(),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        window = helper.stdout.readline().strip()
        env = server.env()
        env.update({"LD_PRELOAD": paths.counter, "THALASSOR_SWAP_COUNT": count,
                    "THALASSOR_RECORD": recording})
        process = subprocess.Popen([saver or paths.saver, "--window-id", window, "--textures",
                                    paths.textures], cwd="/", env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            figures = measure(process, count, seconds)
        finally:
            stop_process(process)
        verified = subprocess.run([paths.trace, "--verify", recording], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
        return figures + (process.returncode, verified.returncode, verified.stdout.strip())
    finally:
        if helper:
            stop_process(helper)
        server.stop()


def activations(paths, count, scratch):
    """Seconds from -activate to the hack's first frame, `count` times."""
    server = harness.XServer(WIDTH, HEIGHT)
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    swap_log = os.path.join(scratch, "swaps.txt")
    hack = "env LD_PRELOAD=%s THALASSOR_SWAP_LOG=%s %s --root --textures %s" % (
        paths.counter, swap_log, paths.saver, paths.textures)
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("mode: one\nselected: 0\nfade: False\nunfade: False\nsplash: False\n"
                "lock: False\ntimeout: 1:00:00\nprograms: \\\n  GL: \"Thalassor\" %s \\n\n" % hack)
    prefix = []
    if os.getuid() == 0:
        subprocess.run(["chown", "-R", "nobody:nogroup", scratch], check=True)
        prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
    env = server.env()
    env.update({"HOME": home, "MESA_SHADER_CACHE_DISABLE": "true"})

    def command(*what):
        return subprocess.run(prefix + ["xscreensaver-command"] + list(what), env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=30).returncode == 0
    log = os.path.join(scratch, "xscreensaver.log")
    daemon = subprocess.Popen(prefix + ["xscreensaver", "--no-splash", "--log", log], env=env,
                              cwd="/", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times = []
    try:
        harness.wait_until("the daemon", lambda: command("-time"), 30)
        for _ in range(count):
            if os.path.exists(swap_log):
                os.remove(swap_log)
            asked = time.monotonic_ns()
            command("-activate")
            # Other processes the line starts may leave their totals there.
            first = harness.wait_until("the first frame", lambda: harness.read_swap_log(
                swap_log).get("first_swap_ns"), 30, every=0.005)
            times.append((first - asked) / 1e9)
            command("-deactivate")
            time.sleep(3.0)  # input right after an activation is ignored
    finally:
        stop_process(daemon)
        server.stop()
    return times


def spread(values, form):
    return " / ".join(form % v for v in (min(values), statistics.median(values), max(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build directory")
    parser.add_argument("--layer-build", help="an ES2 build, whose screensaver runs too")
    parser.add_argument("--size", default="1024x768", help="the windows' size (default 1024x768)")
    parser.add_argument("--rounds", type=int, default=5, help="paired rounds (default 5)")
    parser.add_argument("--seconds", type=float, default=10.0,
                        help="measured seconds of each run (default 10)")
    parser.add_argument("--activations", type=int, default=5,
                        help="activations of the daemon (default 5)")
    args = parser.parse_args()
    if args.rounds < 1 or args.seconds <= 0 or args.activations < 0:
        print("measure_saver.py: --rounds and --seconds must be positive", file=sys.stderr)
        return 2
    global WIDTH, HEIGHT
    try:
        WIDTH, HEIGHT = (int(v) for v in args.size.split("x"))
    except ValueError:
        WIDTH = HEIGHT = 0
    if not (0 < WIDTH <= 4096 and 0 < HEIGHT <= 4096):
        print("measure_saver.py: --size is WIDTHxHEIGHT, each 1 to 4096", file=sys.stderr)
        return 2
    paths = Paths(os.path.abspath(args.build))
    layer_saver = None
    if args.layer_build:
        layer_saver = os.path.join(os.path.abspath(args.layer_build), "saver", "thalassor")
        if not os.path.exists(layer_saver):
            print("measure_saver.py: %s is missing: build the ES2 build first" % layer_saver,
                  file=sys.stderr)
            return 2
    if paths.missing():
        print("measure_saver.py: missing %s: build the project with its tests first"
              % ", ".join(paths.missing()), file=sys.stderr)
        return 2
    scratch = tempfile.mkdtemp(prefix="thalassor-measure-saver-")
    os.chmod(scratch, 0o755)
    try:
        figures_of = {"program": [], "saver": [], "layer": []}
        verified = []
        runs = [("program", lambda i: run_program(paths, args.seconds, scratch)),
                ("saver", lambda i: run_saver(paths, args.seconds, scratch, i))]
        if layer_saver:
            runs.append(("layer", lambda i: run_saver(paths, args.seconds, scratch, i,
                                                      layer_saver)))
        for index in range(args.rounds):
            # Each contender takes each place in turn.
            turn = index % len(runs)
            for name, run in runs[turn:] + runs[:turn]:
                figures = run(index * len(runs) + len(figures_of[name]))
                figures_of[name].append(figures[:2])
                if name != "program":
                    verified.append((figures[2], figures[3], figures[4]))
                print("round %d %-8s %5.1f %% CPU, %4.1f frames/s" % (index + 1, name,
                                                                     figures[0], figures[1]))
        times = activations(paths, args.activations, scratch) if args.activations else []
    finally:
        shutil.rmtree(scratch, True)

    print("\nat %d x %d, %d paired rounds of %.0f s (min / median / max):"
          % (WIDTH, HEIGHT, args.rounds, args.seconds))
    program = figures_of["program"]
    names = {"program": "windowed program", "saver": "screensaver",
             "layer": "screensaver, ES 2 layer"}
    for name in ("program", "saver", "layer"):
        if figures_of[name]:
            print("%-24s CPU %s %% of one core, %s frames/s" % (
                names[name], spread([f[0] for f in figures_of[name]], "%.1f"),
                spread([f[1] for f in figures_of[name]], "%.1f")))
    for name in ("saver", "layer"):
        if figures_of[name]:
            print("%-24s CPU / program's %s" % (names[name], spread(
                [f[0] / p[0] for f, p in zip(figures_of[name], program)], "%.2f")))
    good = sum(1 for status, code, _ in verified if status == 0 and code == 0)
    print("saver recordings  %d of %d ended with status 0 on SIGTERM and verified (%s)"
          % (good, len(verified), verified[-1][2]))
    if times:
        print("activate to first frame  %s s over %d activations" % (spread(times, "%.2f"),
                                                                     len(times)))
    return 0 if good == len(verified) else 1


if __name__ == "__main__":
    sys.exit(main())

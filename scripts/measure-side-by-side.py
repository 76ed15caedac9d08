#!/usr/bin/env python3
"""The desktop program under Xvfb and the web page in headless Chromium,
measured side by side in one run for docs/performance.md: for each
placement of cores (all, and pinned with taskset, the browser, the program
and its X server alike) and each size, rounds that run the two one after
the other, the first of the two alternating from round to round. Each side
is a fresh start measured by its own script (measure_program.py: frames
swapped and CPU; measure-web.py: frames the display compositor presented,
the program's display callbacks and the CPU of Chromium's process tree);
each round gives the page's rate over the program's. Prints every round,
then min / median / max of each figure, the machine's cores, the load
average at the start and the end, and Chromium's flags.

    measure-side-by-side.py [--build DIR] [--page-dir DIR] [--rounds N]
        [--seconds S] [--warmup S] [--sizes WxH,...] [--pinned CPUS]
"""
import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, ".."))


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def run_side(command):
    """Runs one side's measuring script; its figures from its last line."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          env=dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1"), timeout=600)
    lines = done.stdout.strip().splitlines()
    if done.returncode != 0 or not lines or not lines[-1].startswith("{"):
        raise RuntimeError("%s exited %d:\n%s%s" % (" ".join(command), done.returncode,
                                                     done.stdout, done.stderr))
    return json.loads(lines[-1])


def spread(values, form="%.1f"):
    values = sorted(values)
    return " / ".join(form % v for v in (values[0], statistics.median(values), values[-1]))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="the normal build, with app/thalassor and the swap counter")
    parser.add_argument("--page-dir", default=os.path.join(ROOT, "build-web", "platform", "web",
                                                           "page"), help="the built page")
    parser.add_argument("--rounds", type=int, default=4, help="rounds per case (default 4)")
    parser.add_argument("--seconds", type=float, default=20.0,
                        help="measured span of each side (default 20)")
    parser.add_argument("--warmup", type=float, default=8.0,
                        help="seconds from the first frame to the span (default 8)")
    parser.add_argument("--sizes", default="640x480,1920x1080",
                        help="sizes, comma-separated (default 640x480,1920x1080)")
    parser.add_argument("--pinned", default="0,1",
                        help="the cores of the pinned cases, for taskset -c (default 0,1; "
                             "'none': all cores only)")
    args = parser.parse_args()
    if args.rounds < 1 or args.seconds <= 0 or args.warmup < 0:
        parser.error("--rounds must be at least 1, --seconds above 0, --warmup not below 0")
    for path, what in ((os.path.join(args.build, "app", "thalassor"), "the program"),
                       (os.path.join(args.page_dir, "index.html"), "the page")):
        if not os.path.exists(path):
            print("measure-side-by-side: %s is missing (%s): build it first" % (path, what),
                  file=sys.stderr)
            return 2

    placements = [("all", [])]
    if args.pinned != "none":
        placements.append(("taskset -c " + args.pinned, ["taskset", "-c", args.pinned]))
    common = ["--seconds", str(args.seconds), "--warmup", str(args.warmup), "--json"]
    print("%s, %d cores, load average %s at the start"
          % (datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
             os.cpu_count(), load_average()))
    print("%d rounds of %.0f s a side, the span %.0f s after the first frame"
          % (args.rounds, args.seconds, args.warmup))
    results, flags = [], None
    for cores, prefix in placements:
        for size in args.sizes.split(","):
            program = prefix + [sys.executable, os.path.join(HERE, "measure_program.py"),
                                "--build", args.build, "--size", size] + common
            page = prefix + [sys.executable, os.path.join(HERE, "measure-web.py"), "--rate-only",
                             "--page-dir", args.page_dir, "--size", size] + common
            rounds = []
            for number in range(args.rounds):
                order = ["program", "page"] if number % 2 == 0 else ["page", "program"]
                got = {}
                for side in order:
                    got[side] = run_side(program if side == "program" else page)
                flags = [f for f in got["page"]["flags"] if not f.startswith("--window-size=")]
                ratio = got["page"]["presented_fps"] / got["program"]["fps"]
                rounds.append((got["program"], got["page"], ratio))
                print("%-16s %-9s round %d (%s first): program %.1f fps %.0f %% CPU; page %.1f "
                      "presented (%.1f callbacks) %.0f %% CPU; page / program %.3f"
                      % (cores, size, number + 1, order[0], got["program"]["fps"],
                         got["program"]["cpu_percent"], got["page"]["presented_fps"],
                         got["page"]["callbacks_fps"], got["page"]["cpu_percent"], ratio),
                      flush=True)
            results.append((cores, size, rounds))
    print("load average %s at the end" % load_average())
    print("Chromium's flags: %s (and --window-size: 900 x 800, or the size with room for the "
          "page around it where that is larger)" % " ".join(flags))
    print()
    print("| Cores | Size | Program: frames a second | Program: CPU % | Page: frames presented a "
          "second | Page: display callbacks a second | Page: CPU % | Page / program |")
    print("|---|---|---|---|---|---|---|---|")
    for cores, size, rounds in results:
        print("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
            "`%s`" % cores if cores != "all" else "all", size.replace("x", " x "),
            spread([r[0]["fps"] for r in rounds]), spread([r[0]["cpu_percent"] for r in rounds], "%.0f"),
            spread([r[1]["presented_fps"] for r in rounds]),
            spread([r[1]["callbacks_fps"] for r in rounds]),
            spread([r[1]["cpu_percent"] for r in rounds], "%.0f"),
            spread([r[2] for r in rounds], "%.3f")))
    print()
    firsts_program = [r[0]["first_frame_ms"] for _, _, rounds in results for r in rounds]
    firsts_page = [r[1]["first_frame_ms"] for _, _, rounds in results for r in rounds]
    print("start to first frame, min / median / max over all rounds: program %s ms, page %s ms"
          % (spread(firsts_program, "%.0f"), spread(firsts_page, "%.0f")))
    return 0


if __name__ == "__main__":
    sys.exit(main())

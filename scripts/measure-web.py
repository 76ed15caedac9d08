#!/usr/bin/env python3
"""The web page's figures for docs/performance.md, in headless Chromium on
SwiftShader (the page's tests' own browser, with their flags, printed):

- the bytes that go over the wire for a first load from serve-web.sh (the
  browser's own count of each response, headers and body as sent, from
  DevTools' network events: right whatever the server compresses);
- the time from the start of the page's loading to its first frame (the
  program's first display callback), over --loads fresh loads;
- over --seconds after --warmup seconds from the first frame, at --size
  (the page's window reshaped to it, as a resize of the browser's window
  does): the frames actually presented (those the display compositor drew
  and swapped, from a DevTools trace of its events), the program's display
  callbacks beside them, and the CPU time of Chromium's whole process tree
  (from /proc) as a share of one core, and by process kind and thread;
- with --trace, where a presented frame's time goes: the frame callback,
  the commit's read-back of the canvas, the GPU process running the
  frame's commands, the display compositor's draw.

The page is loaded as it is: nothing is added to it; the span is marked
with performance.mark over DevTools. Without --trace the trace holds only
the display compositor's events and the marks.

    measure-web.py [--page-dir DIR] [--size WxH] [--warmup S] [--seconds S]
                   [--loads N] [--rate-only] [--trace FILE] [--json]
"""
import argparse
import base64
import collections
import json
import os
import re
import sys
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))

CLK_TCK = float(os.sysconf("SC_CLK_TCK"))
START_MARK, END_MARK = "thalassor-measure-start", "thalassor-measure-end"
# The display compositor's own events: it draws and swaps only a frame with
# something new on it.
TRACE_CATEGORIES = ["viz", "blink.user_timing", "__metadata"]
# With --trace: the page's threads and the GPU process's work as well.
FULL_TRACE_CATEGORIES = TRACE_CATEGORIES + ["devtools.timeline", "gpu", "cc", "blink"]
# Where a frame's time goes: (what, process, thread, event).
FRAME_PARTS = [
    ("the frame callback (the program, the layer, its WebGL calls)", "Renderer",
     "CrRendererMain", "FireAnimationFrame"),
    ("the commit's read-back of the canvas (waits for the GPU process)", "Renderer",
     "CrRendererMain", "GLES2::ReadPixels"),
    ("the GPU process running the frame's commands (SwiftShader)", "GPU Process", "CrGpuMain",
     "CommandBuffer::Flush"),
    ("the display compositor's draw and swap (software)", "GPU Process", "VizCompositorThread",
     "Display::DrawAndSwap"),
]
# Room around the canvas for the page's title, status line and console.
CHROME_WIDTH, CHROME_HEIGHT = 60, 320


def size_argument(text):
    match = re.fullmatch(r"(\d+)x(\d+)", text)
    if not match or not all(16 <= int(v) <= 8192 for v in match.groups()):
        raise argparse.ArgumentTypeError("%r is not a size WIDTHxHEIGHT (16 to 8192 each)" % text)
    return int(match.group(1)), int(match.group(2))


def tree_members(root_pid):
    """CPU time of each process of root_pid's tree (root_pid and all its
    descendants), and the set of their ids."""
    parents, times = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue  # ended meanwhile
        parents[int(entry)] = int(fields[1])
        times[int(entry)] = (int(fields[11]) + int(fields[12])) / CLK_TCK
    members = set()
    for pid in times:
        p = pid
        while p > 1 and p != root_pid:
            p = parents.get(p, 0)
        if p == root_pid:
            members.add(pid)
    return times, members


def tree_cpu_seconds(root_pid):
    """User and system CPU time of root_pid and all its descendants, and
    how many processes they are."""
    times, members = tree_members(root_pid)
    return sum(times[p] for p in members), len(members)


def process_kind(pid):
    """Chromium's name for the kind of a process: browser, renderer,
    gpu-process, utility, zygote."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            # A child rewrites its command line: one string, or many.
            line = f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return "?"
    kind = re.search(r"--type=(\S+)", line)
    return kind.group(1) if kind else "browser"


def thread_cpu_seconds(root_pid):
    """CPU time of the threads of root_pid's process tree, by the process's
    kind and the thread's name."""
    _, members = tree_members(root_pid)
    by_thread = {}
    for pid in members:
        kind = process_kind(pid)
        try:
            tasks = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tasks:
            try:
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    text = f.read()
            except OSError:
                continue
            name = text[text.index("(") + 1:text.rindex(")")]
            # Numbered workers share one name.
            name = re.sub(r"\d+", "N", name)
            fields = text.rsplit(")", 1)[1].split()
            key = "%s: %s" % (kind, name)
            by_thread[key] = by_thread.get(key, 0.0) + (int(fields[11]) + int(fields[12])) / CLK_TCK
    return by_thread


def browser_flags(browser):
    with open("/proc/%d/cmdline" % browser.process.pid, "rb") as f:
        args = f.read().split(b"\0")[1:]
    return [a.decode() for a in args if a.startswith(b"--")
            and not a.startswith((b"--user-data-dir=", b"--remote-debugging-port="))]


def drain(browser, seconds):
    """Lets DevTools' events arrive for a while (they are kept only while a
    call waits)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        browser.evaluate("1")
        time.sleep(0.05)


def wire_bytes(chromium, url):
    """A first load in a fresh browser: (rows of url, status, encoding,
    bytes over the wire, body bytes), the total, the flags."""
    b = chromium.Browser()
    try:
        b.call("Network.enable")
        b.open(url)
        chromium.wait_until("the first frame", lambda: b.page_state()["firstFrameMs"], 60)
        drain(b, 2.0)
        requests, done = {}, {}
        for event in b.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Network.responseReceived":
                response = params["response"]
                headers = {k.lower(): v for k, v in response.get("headers", {}).items()}
                requests[params["requestId"]] = (response["url"], response["status"],
                                                 headers.get("content-encoding", "-"))
            elif method == "Network.dataReceived":
                done.setdefault(params["requestId"], [0, 0])[1] += params.get("dataLength", 0)
            elif method == "Network.loadingFinished":
                done.setdefault(params["requestId"], [0, 0])[0] = params["encodedDataLength"]
        rows = []
        for rid, (u, status, encoding) in requests.items():
            wire, body = done.get(rid, [0, 0])
            rows.append((u[len(url.rstrip("/")):] or "/", status, encoding, int(wire), body))
        return sorted(rows), sum(r[3] for r in rows), browser_flags(b)
    finally:
        b.close()


def first_frames(chromium, url, loads):
    firsts = []
    for _ in range(loads):
        b = chromium.Browser()
        try:
            b.open(url)
            firsts.append(chromium.wait_until("the first frame",
                                              lambda: b.page_state()["firstFrameMs"], 60))
        finally:
            b.close()
    return firsts


def read_trace(browser, chromium):
    browser.call("Tracing.end")
    complete = chromium.wait_until(
        "the trace", lambda: next((e for e in browser.events
                                   if e.get("method") == "Tracing.tracingComplete"), None)
        or browser.evaluate("false"), 120)
    handle, data = complete["params"]["stream"], b""
    while True:
        chunk = browser.call("IO.read", handle=handle, size=1 << 20)
        data += (base64.b64decode(chunk["data"]) if chunk.get("base64Encoded")
                 else chunk["data"].encode())
        if chunk.get("eof"):
            break
    browser.call("IO.close", handle=handle)
    events = json.loads(data)
    return events["traceEvents"] if isinstance(events, dict) else events


def presented_frames(events):
    """Frames the display compositor drew and swapped (in the GPU process)
    between the two marks, and the span in seconds."""
    marks = {e["name"]: e["ts"] for e in events
             if e.get("name") in (START_MARK, END_MARK) and e.get("ph") in ("R", "I", "n", "b")}
    if START_MARK not in marks or END_MARK not in marks:
        raise RuntimeError("the trace holds no marks of the measured span")
    start, end = marks[START_MARK], marks[END_MARK]
    gpu = {e["pid"] for e in events if e.get("name") == "process_name"
           and e.get("args", {}).get("name") == "GPU Process"}
    if not gpu:
        raise RuntimeError("the trace names no GPU process")
    swaps = sum(1 for e in events if e.get("name") == "Display::DrawAndSwap"
                and e.get("pid") in gpu and start <= e["ts"] < end)
    return swaps, (end - start) / 1e6


def frame_parts(events, frames):
    """Milliseconds a frame of each of FRAME_PARTS between the marks."""
    marks = {e["name"]: e["ts"] for e in events if e.get("name") in (START_MARK, END_MARK)}
    processes = {e["pid"]: e["args"].get("name") for e in events if e.get("name") == "process_name"}
    threads = {(e["pid"], e["tid"]): e["args"].get("name") for e in events
               if e.get("name") == "thread_name"}
    parts = collections.OrderedDict((what, 0.0) for what, _, _, _ in FRAME_PARTS)
    for e in events:
        if e.get("ph") != "X" or "dur" not in e or not marks[START_MARK] <= e["ts"] < marks[END_MARK]:
            continue
        where = (processes.get(e["pid"]), threads.get((e["pid"], e["tid"])), e["name"])
        for what, process, thread, name in FRAME_PARTS:
            if where == (process, thread, name):
                parts[what] += e["dur"] / 1000.0 / max(1, frames)
    return parts


def frame_rate(chromium, url, size, warmup, seconds, trace_path=None):
    width, height = size
    b = chromium.Browser(width=max(900, width + CHROME_WIDTH),
                         height=max(800, height + CHROME_HEIGHT))
    try:
        b.open(url)
        first = chromium.wait_until("the first frame", lambda: b.page_state()["firstFrameMs"], 60)
        chromium.wait_until("the page to take input", lambda: b.page_state()["live"], 60)
        # The page fits its picture to the window: the size measured is set.
        b.evaluate("Module._thalassorResize(%d, %d)" % size)
        time.sleep(warmup)
        drawn = b.evaluate("[Module.canvas.width, Module.canvas.height]")
        if tuple(drawn) != size:
            raise RuntimeError("the page draws %d x %d, not %d x %d" % (drawn[0], drawn[1], *size))
        b.call("Tracing.start", transferMode="ReturnAsStream",
               traceConfig={"includedCategories": FULL_TRACE_CATEGORIES if trace_path
                             else TRACE_CATEGORIES, "excludedCategories": ["*"],
                            "recordMode": "recordContinuously"})

        def sample(mark):
            callbacks = b.evaluate("performance.mark('%s'); thalassorPage.frames" % mark)
            return (time.monotonic(), callbacks, tree_cpu_seconds(b.process.pid),
                    thread_cpu_seconds(b.process.pid))
        t0, callbacks0, (cpu0, _), threads0 = sample(START_MARK)
        time.sleep(seconds)
        t1, callbacks1, (cpu1, processes), threads1 = sample(END_MARK)
        events = read_trace(b, chromium)
        presented, traced = presented_frames(events)
        parts = frame_parts(events, presented) if trace_path else None
        if trace_path:
            with open(trace_path, "w") as f:
                json.dump({"traceEvents": events}, f)
        flags = browser_flags(b)
    finally:
        b.close()
    wall = t1 - t0
    return {"size": "%dx%d" % size, "seconds": wall, "traced_seconds": traced,
            "presented": presented, "presented_fps": presented / traced,
            "callbacks": callbacks1 - callbacks0,
            "callbacks_fps": (callbacks1 - callbacks0) / wall,
            "cpu_percent": (cpu1 - cpu0) / wall * 100.0, "processes": processes, "flags": flags,
            "first_frame_ms": first, "frame_parts": parts,
            "threads": {k: (v - threads0.get(k, 0.0)) / wall * 100.0 for k, v in threads1.items()}}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page-dir", default=os.path.join(ROOT, "build-web", "platform", "web",
                                                           "page"), help="the built page")
    parser.add_argument("--size", type=size_argument, default=(640, 480),
                        help="the drawing's size for the frame rate (default 640x480)")
    parser.add_argument("--warmup", type=float, default=8.0,
                        help="seconds from the first frame to the measured span (default 8)")
    parser.add_argument("--seconds", type=float, default=20.0,
                        help="length of the measured span (default 20)")
    parser.add_argument("--loads", type=int, default=3,
                        help="fresh loads timed to the first frame (default 3)")
    parser.add_argument("--rate-only", action="store_true",
                        help="only the frame rate and CPU (no wire bytes, no first frames)")
    parser.add_argument("--trace", metavar="FILE",
                        help="trace the page's and the GPU process's threads as well, write the "
                             "trace to FILE (DevTools' Performance panel opens it) and say where "
                             "a frame's time goes (the trace slows the page)")
    parser.add_argument("--json", action="store_true",
                        help="end with one line of JSON with the frame rate's figures")
    args = parser.parse_args()
    if args.seconds <= 0 or args.warmup < 0 or args.loads < 1:
        parser.error("--seconds must be above 0, --warmup not below 0, --loads at least 1")
    if not os.path.isfile(os.path.join(args.page_dir, "index.html")):
        print("measure-web: no index.html in %s: build the page first (scripts/build-web.sh)"
              % args.page_dir, file=sys.stderr)
        return 2
    import browser as chromium  # the tests' own driver; not needed for --help

    server = chromium.Server(args.page_dir)
    try:
        if not args.rate_only:
            rows, total, flags = wire_bytes(chromium, server.url)
            print("Chromium's flags: %s" % " ".join(flags))
            print("first load over the wire (headers and body as sent):")
            for path, status, encoding, wire, body in rows:
                print("  %-22s %3d  encoding %-5s %9d bytes (body %d)"
                      % (path, status, encoding, wire, body))
            print("  total                  %d bytes (%.2f MiB)" % (total, total / 1048576.0))
            firsts = first_frames(chromium, server.url, args.loads)
            print("load to first frame: %s ms (min / median / max %.0f / %.0f / %.0f)"
                  % (", ".join("%.0f" % f for f in firsts), min(firsts),
                     sorted(firsts)[len(firsts) // 2], max(firsts)))
        rate = frame_rate(chromium, server.url, args.size, args.warmup, args.seconds, args.trace)
    finally:
        server.stop()
    print("Chromium's flags: %s" % " ".join(rate["flags"]))
    print("at %s, over %.1f s after %.0f s:" % (rate["size"], rate["seconds"], args.warmup))
    print("  frames presented   %.2f a second (%d drawn and swapped by the display compositor)"
          % (rate["presented_fps"], rate["presented"]))
    print("  display callbacks  %.2f a second (%d)" % (rate["callbacks_fps"], rate["callbacks"]))
    print("  CPU                %.1f %% of one core (Chromium's %d processes)"
          % (rate["cpu_percent"], rate["processes"]))
    busiest = sorted(rate["threads"].items(), key=lambda kv: -kv[1])
    print("  of which, by thread: %s" % ", ".join("%s %.0f %%" % kv for kv in busiest if kv[1] >= 1))
    if rate["frame_parts"]:
        print("  a presented frame's time, from the trace (written to %s):" % args.trace)
        for what, ms in rate["frame_parts"].items():
            print("    %6.1f ms  %s" % (ms, what))
    if args.json:
        print(json.dumps(rate))
    return 0


if __name__ == "__main__":
    sys.exit(main())

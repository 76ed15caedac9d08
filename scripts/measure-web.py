#!/usr/bin/env python3
"""The web page's figures for docs/performance.md: in headless Chromium on
SwiftShader at 640 x 480, the frames a second and the mean frame time over
10 s after the first 60 s, the time from the start of the page's loading to
its first frame (best of three loads), and the page's download size, each
file gzipped.

    measure-web.py [PAGE_DIR]   (default build-web/platform/web/page)
"""
import gzip
import os
import sys
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    import browser as chromium  # the tests' own driver; not needed for --help
    page_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web", "platform", "web", "page")
    sizes = {}
    for dirpath, _, names in os.walk(page_dir):
        for name in names:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                sizes[os.path.relpath(path, page_dir)] = (os.path.getsize(path),
                                                         len(gzip.compress(f.read(), 9)))
    loaded = [n for n in sizes if not n.startswith("scripts/") and n != "README.txt"]
    total = sum(sizes[n][1] for n in loaded)
    for name in sorted(loaded):
        print("%-20s %8d bytes, %8d gzipped" % (name, sizes[name][0], sizes[name][1]))
    print("download, gzipped: %d bytes (%.2f MiB)" % (total, total / 1048576.0))

    server = chromium.Server(page_dir)
    try:
        firsts = []
        for _ in range(3):
            b = chromium.Browser()
            try:
                b.open(server.url)
                chromium.wait_until("the first frame", lambda: b.page_state()["firstFrameMs"])
                firsts.append(b.page_state()["firstFrameMs"])
            finally:
                b.close()
        print("load to first frame: %s ms (best %.0f ms)"
              % (", ".join("%.0f" % f for f in firsts), min(firsts)))
        b = chromium.Browser()
        try:
            b.open(server.url)
            # The page fits the picture to the window; the figures are for
            # the drawing at 640 x 480, whatever the window.
            chromium.wait_until("the program to take input", lambda: b.page_state()["live"])
            b.evaluate("Module._thalassorResize(640, 480)")
            time.sleep(60)
            f0, t0 = b.page_state()["frames"], time.monotonic()
            time.sleep(10)
            f1, t1 = b.page_state()["frames"], time.monotonic()
            fps = (f1 - f0) / (t1 - t0)
            print("after 60 s: %.1f frames a second, %.1f ms a frame" % (fps, 1000.0 / fps))
        finally:
            b.close()
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())

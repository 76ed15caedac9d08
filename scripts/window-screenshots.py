#!/usr/bin/env python3
"""Takes screenshots of the real program's window on a private Xvfb server,
for the README: the orbit view after a short drive, and the bow view.

    scripts/window-screenshots.py [BUILD_DIR] [OUT_DIR]

Defaults: BUILD_DIR = build, OUT_DIR = docs/screenshots."""
import os
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "e2e"))

import harness  # noqa: E402
import picture  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "docs", "screenshots"))
os.environ.setdefault("THALASSOR_PROGRAM", os.path.join(build, "app", "thalassor"))
os.environ.setdefault("THALASSOR_SWAP_COUNTER", os.path.join(build, "tests", "e2e", "libthalassor_swap_counter.so"))
os.environ.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
os.makedirs(out, exist_ok=True)

server = harness.XServer()
try:
    program = harness.Program(server, count_frames=os.path.exists(os.environ["THALASSOR_SWAP_COUNTER"]))
    try:
        program.find_window()
        program.drawn_screenshot()
        # A short drive with a bow burst, so the wake and the bubbles show.
        program.key_down("w")
        time.sleep(0.6)
        program.key_up("w")
        program.key("Tab")
        time.sleep(1.0)
        picture.write_png(program.screenshot(), os.path.join(out, "orbit-window.png"))
        program.key("2")
        time.sleep(1.5)
        picture.write_png(program.screenshot(), os.path.join(out, "bow-window.png"))
        program.key("Escape")
        program.wait_exit()
    finally:
        program.stop()
finally:
    server.stop()
print("wrote", os.path.join(out, "orbit-window.png"), "and", os.path.join(out, "bow-window.png"))

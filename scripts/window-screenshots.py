#!/usr/bin/env python3
"""Takes screenshots of the real program's window on a private Xvfb server,
for the README: the orbit view after a short drive, and the bow view.

    scripts/window-screenshots.py [BUILD_DIR] [OUT_DIR]
    scripts/window-screenshots.py --windows [WINDOWS_BUILD_DIR] [OUT_DIR]

Defaults: BUILD_DIR = build, OUT_DIR = docs/screenshots. With --windows, the
Windows build's program under Wine (WINDOWS_BUILD_DIR = build-windows), in a
window with the frame and caption that Wine draws itself when it is told to
manage its windows alone; the pictures are windows-orbit-window.png and
windows-bow-window.png."""
import os
import subprocess
import sys
import time

if any(a in ("-h", "--help") for a in sys.argv[1:]):
    print(__doc__.strip())
    sys.exit(0)

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "support"))

import harness  # noqa: E402
import picture  # noqa: E402

args = sys.argv[1:]
windows = bool(args) and args[0] == "--windows"
if windows:
    args = args[1:]
build = os.path.abspath(args[0] if args else os.path.join(root, "build-windows" if windows else "build"))
out = os.path.abspath(args[1] if len(args) > 1 else os.path.join(root, "docs", "screenshots"))
prefix = "windows-" if windows else ""
os.environ.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
os.makedirs(out, exist_ok=True)

X11_DRIVER_KEY = "HKCU\\Software\\Wine\\X11 Driver"


def wine_setting(*words):
    """Changes a setting of the build's Wine prefix and waits until that
    Wine session has ended, so that the program starts a session of its own
    on its X server."""
    subprocess.run([os.path.join(build, "wine-run"), "reg"] + list(words) + ["/f"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    subprocess.run(["/usr/lib/wine/wineserver", "-w"],
                   env=dict(os.environ, WINEPREFIX=os.path.join(build, "wine-prefix")), timeout=120)


if windows:
    os.environ["THALASSOR_LAUNCHER"] = os.path.join(build, "wine-run")
    os.environ["THALASSOR_PROGRAM"] = os.path.join(build, "app", "thalassor.exe")
    os.environ["THALASSOR_TEXTURE_DIR"] = os.path.join(build, "app")
    count_frames = True
    wine_setting("add", X11_DRIVER_KEY, "/v", "Managed", "/d", "N")
else:
    os.environ.setdefault("THALASSOR_PROGRAM", os.path.join(build, "app", "thalassor"))
    os.environ.setdefault("THALASSOR_SWAP_COUNTER",
                          os.path.join(build, "tests", "support", "libthalassor_swap_counter.so"))
    count_frames = os.path.exists(os.environ["THALASSOR_SWAP_COUNTER"])

server = harness.XServer()
try:
    program = harness.Program(server, count_frames=count_frames)
    try:
        program.find_window()
        program.drawn_screenshot()
        # A short drive with a bow burst, so the wake and the bubbles show.
        program.key_down("w")
        time.sleep(0.6)
        program.key_up("w")
        program.key("Tab")
        time.sleep(1.0)
        picture.write_png(program.screenshot(), os.path.join(out, prefix + "orbit-window.png"))
        program.key("2")
        time.sleep(1.5)
        picture.write_png(program.screenshot(), os.path.join(out, prefix + "bow-window.png"))
        program.key("Escape")
        program.wait_exit()
    finally:
        program.stop()
finally:
    server.stop()
    if windows:
        wine_setting("delete", X11_DRIVER_KEY, "/v", "Managed")
print("wrote", os.path.join(out, prefix + "orbit-window.png"), "and",
      os.path.join(out, prefix + "bow-window.png"))

#!/usr/bin/env python3
"""Records the minute-long session that the video benchmark renders: the
real program in a real X window on a private Xvfb, driven like a person for
about 60 seconds (a drive with bow bursts, camera drags, the bow view and
back, the pause), then Esc.

    bench/video/record_minute.py BUILD_DIR OUT.txt

Then check it: build/tools/thalassor-trace --verify OUT.txt"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
import harness  # noqa: E402

MINUTE = 60.0


def drive(p, started):
    def hold(key, seconds):
        p.key_down(key)
        time.sleep(seconds)
        p.key_up(key)

    # Cruise forward and turn, with bursts of bubbles from the bow.
    p.key_down("w")
    hold("Left", 1.5)
    p.key("Tab")
    time.sleep(2.0)
    hold("Right", 1.0)
    p.key("Tab")
    p.key_up("w")
    # Sink and rise, and the periscope.
    hold("c", 1.5)
    hold("t", 1.0)
    hold("r", 1.0)
    # The camera: around the tank, zoom, pan.
    p.drag(1, (320, 240), (420, 260), steps=20)
    p.drag(3, (320, 240), (320, 300), steps=20)
    p.drag(1, (320, 240), (250, 220), steps=20)
    # The bow view for a while, steering with the mouse, then back.
    p.key("2")
    p.key_down("w")
    p.drag(1, (320, 240), (360, 230), steps=20)
    time.sleep(3.0)
    p.key("Tab")
    time.sleep(2.0)
    p.key_up("w")
    p.key("1")
    # Paused, with two single steps, then on again.
    p.key("Return")
    time.sleep(1.0)
    p.key("Return", "Return")
    time.sleep(1.0)
    p.key("BackSpace")
    # A last drive with bursts until the minute is up.
    p.key_down("w")
    while time.monotonic() - started < MINUTE - 3.0:
        hold("Left", 0.8)
        p.key("Tab")
        time.sleep(1.5)
    p.key_up("w")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.environ["THALASSOR_PROGRAM"] = os.path.join(build, "app", "thalassor")
    # The program records to a new file only; this script's minute replaces the last.
    if os.path.lexists(out):
        os.remove(out)
    server = harness.XServer()
    try:
        program = harness.Program(server, env={"THALASSOR_RECORD": out}, count_frames=False)
        try:
            program.find_window()
            program.drawn_screenshot()
            program.point_at(320, 240)
            started = time.monotonic()
            drive(program, started)
            time.sleep(max(0.0, MINUTE - (time.monotonic() - started)))
            program.key("Escape")
            status = program.wait_exit()
            if status != 0:
                sys.exit("the program exited with %d: %s" % (status, program.stderr()))
        finally:
            program.stop()
    finally:
        server.stop()
    print("recorded", out)


if __name__ == "__main__":
    main()

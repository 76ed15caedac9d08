#!/usr/bin/env python3
"""Draws the web page's clip for the README: the replay of docs/clip.txt,
the same script the desktop clip docs/clip.gif is drawn from, held by the
page in headless Chromium (WebGL on SwiftShader) at every second tick from
0 to 200, each canvas captured at 640 x 480 and the frames made into a GIF
at 360 x 270 and 25 frames a second with FFmpeg's command-line tools,
encoded as thalassor-render --video encodes the desktop clip.

    web-clip.py [--frames DIR] [PAGE_DIR] [OUT.gif]

Defaults: PAGE_DIR = build-web/platform/web/page (scripts/build-web.sh
builds it), OUT.gif = docs/web-clip.gif. --frames DIR keeps the captured
frames there, as frame-000.png and on, to look at; otherwise they go with
the run. scripts/update.sh web-clip builds the page and runs this.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SCRIPT = "clip.txt"       # the page's bundled copy of docs/clip.txt
EVERY = 2                 # 25 frames a second, as the desktop clip
FRAMES_PER_SECOND = 25
SIZE = (360, 270)         # the desktop clip's size
# The desktop clip's palette and mapping (thalassor-render's GIF row): one
# palette from every frame, and ordered dithering, so a still part of the
# picture costs nothing in the next frame.
PALETTE = "palettegen=max_colors=256:reserve_transparent=1:stats_mode=full"
MAPPING = "paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle"
HOLD_DISTANCE = 8         # counts a pixel may drift and keep its colour


def fail(message, status=1):
    print("web-clip.py: " + message, file=sys.stderr)
    return status


def arguments(args):
    """(frames dir or None, page dir, output) or an error message."""
    frames = None
    if args[:1] == ["--frames"]:
        if len(args) < 2:
            return "--frames needs a directory"
        frames, args = args[1], args[2:]
    if len(args) > 2 or any(a.startswith("-") for a in args):
        return "unknown arguments %s (try --help)" % " ".join(args)
    page = args[0] if args else os.path.join(ROOT, "build-web", "platform", "web", "page")
    out = args[1] if len(args) > 1 else os.path.join(ROOT, "docs", "web-clip.gif")
    return frames, page, out


def script_ticks(path):
    """The ticks the script's "# ticks N" line runs it for, as the render
    tool reads them, or None."""
    with open(path) as f:
        for line in f:
            match = re.match(r"#\s+ticks\s+(\d+)\s*$", line)
            if match:
                return int(match.group(1))
    return None


def capture(chromium, page_dir, frames_dir, last_tick):
    """The held frame of every EVERY-th tick to last_tick, as PNG files in
    frames_dir, in order."""
    server = chromium.Server(page_dir)
    browser = None
    try:
        browser = chromium.Browser()
        for number, tick in enumerate(range(0, last_tick + 1, EVERY)):
            browser.open("%s?hold=%s&tick=%d" % (server.url, SCRIPT, tick))
            chromium.wait_until("the frame held at tick %d" % tick,
                                lambda: browser.page_state()["frames"] >= 1, timeout=60)
            time.sleep(0.5)  # as the page tests do: the drawn frame reaches the screen
            state = browser.page_state()
            # A page that fell back to the live program, or lost a texture
            # file, would draw a clip of something else.
            if not state.get("holding"):
                raise RuntimeError("the page did not hold %s at tick %d; it said: %r"
                                   % (SCRIPT, tick, state["consoleText"]))
            if "FAILURE" in state["consoleText"]:
                raise RuntimeError("the page at tick %d: %r" % (tick, state["consoleText"]))
            left, top, width, height = browser.canvas_box()
            if (width, height) != (640, 480):
                raise RuntimeError("the canvas is %g x %g, not 640 x 480" % (width, height))
            browser.screenshot(os.path.join(frames_dir, "frame-%03d.png" % number),
                               (left, top, width, height))
    finally:
        if browser:
            browser.close()
        server.stop()


def scaled_frames(frames_dir, count):
    """The captured frames at SIZE, as RGB bytes each."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-framerate", str(FRAMES_PER_SECOND),
                          "-i", os.path.join(frames_dir, "frame-%03d.png"), "-frames:v", str(count),
                          "-vf", "scale=%d:%d:flags=lanczos" % SIZE, "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"],
                         check=True, stdout=subprocess.PIPE, timeout=600).stdout
    size = SIZE[0] * SIZE[1] * 3
    if len(raw) != count * size:
        raise RuntimeError("ffmpeg read %g frames from %s, not %d" % (len(raw) / size, frames_dir, count))
    return [raw[at:at + size] for at in range(0, len(raw), size)]


def hold_nearly_unchanged(frames):
    """The frames with every pixel within HOLD_DISTANCE (on every channel)
    of the colour shown before kept at that colour, as the desktop clip's
    writer holds them: the light ripples on the sea floor change it a little
    in every frame, which the dithering would turn into flicker that costs
    the GIF about three times its size."""
    row = SIZE[0] * 3
    shown = bytearray(frames[0])
    held = [frames[0]]
    for frame in frames[1:]:
        for start in range(0, len(frame), row):
            if frame[start:start + row] == shown[start:start + row]:
                continue
            for at in range(start, start + row, 3):
                if (abs(frame[at] - shown[at]) > HOLD_DISTANCE or
                        abs(frame[at + 1] - shown[at + 1]) > HOLD_DISTANCE or
                        abs(frame[at + 2] - shown[at + 2]) > HOLD_DISTANCE):
                    shown[at:at + 3] = frame[at:at + 3]
        held.append(bytes(shown))
    return held


def assemble(frames_dir, out, count):
    """The frames as a GIF at SIZE, then checked with ffprobe."""
    frames = hold_nearly_unchanged(scaled_frames(frames_dir, count))
    graph = "split[a][b];[a]%s[p];[b][p]%s" % (PALETTE, MAPPING)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-s", "%dx%d" % SIZE, "-framerate", str(FRAMES_PER_SECOND), "-i", "-",
                    "-filter_complex", graph, "-loop", "0", out],
                   input=b"".join(frames), check=True, timeout=600)
    probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                            "-show_entries", "stream=width,height,nb_read_frames",
                            "-of", "csv=p=0", out],
                           check=True, stdout=subprocess.PIPE, text=True, timeout=120).stdout.strip()
    want = "%d,%d,%d" % (SIZE[0], SIZE[1], count)
    if probe != want:
        raise RuntimeError("%s holds width,height,frames %s, not %s" % (out, probe, want))


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return 0
    parsed = arguments(sys.argv[1:])
    if isinstance(parsed, str):
        return fail(parsed, 2)
    frames, page_dir, out = parsed
    script = os.path.join(page_dir, "scripts", SCRIPT)
    if not os.path.isfile(script):
        return fail("%s has no scripts/%s: build the page first (scripts/build-web.sh --no-zip)"
                    % (page_dir, SCRIPT))
    last_tick = script_ticks(script)
    if last_tick is None:
        return fail("%s has no '# ticks N' line: how long is the clip?" % script)
    count = last_tick // EVERY + 1
    for tool in ("ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            return fail("%s is missing: scripts/test-packages.txt lists ffmpeg" % tool)
    sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
    import browser as chromium  # the page tests' own driver; not needed for --help

    keep = frames is not None
    frames_dir = frames if keep else tempfile.mkdtemp(prefix="thalassor-web-clip-")
    try:
        os.makedirs(frames_dir, exist_ok=True)
        capture(chromium, page_dir, frames_dir, last_tick)
        assemble(frames_dir, out, count)
    except (RuntimeError, TimeoutError, subprocess.SubprocessError, OSError) as error:
        return fail(str(error))
    finally:
        if not keep:
            shutil.rmtree(frames_dir, ignore_errors=True)
    print("drew %s: %d frames, %d bytes" % (os.path.relpath(out, ROOT), count,
                                           os.path.getsize(out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

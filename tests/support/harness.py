"""Runs the desktop program in a real X window on a private Xvfb server and
drives it like a person: xdotool for keys and the mouse, xwd for pictures.
Every server and program started here is stopped again by its own handle.

THALASSOR_LAUNCHER, when set, is a command the program is started through:
the Windows build's program runs under Wine that way, in an X window of its
own like the Linux one. Its frames are then counted from Wine's trace of
the buffer swaps instead of by the preloaded shim."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

import picture
import private_home
import processes
from processes import stop_process

# Xvfb, the program, Mesa's shader cache and Wine's menus and desktop files
# write into a private home and TMPDIR, not the user's.
private_home.isolate()

TITLE = "Thalassor by Oskvarn, 2001."
USAGE = "Usage: [-h]\n\n  -h     This help screen\n\n"
CONSOLE_OK = "Loading texture sand.raw...OK\nLoading texture surface.raw...OK\n"
TEXTURE_BYTES = 256 * 256 * 4


def program_path():
    return os.environ["THALASSOR_PROGRAM"]


def launcher():
    """The command the program is started through; empty for a native one."""
    return shlex.split(os.environ.get("THALASSOR_LAUNCHER", ""))


def under_wine():
    return bool(launcher())


# Wine's trace channel of the graphics driver prints one line per buffer swap;
# its errors are kept, for the messages of a failing test.
WINE_SWAP_TRACE = "-all,err+all,trace+wgl"
WINE_SWAP_LINE = b"wglSwapBuffers"
_WINE_TRACE_LINE = re.compile(r"^[0-9a-f]{4}:(trace|warn):wgl:")


def texture_dir():
    return os.environ.get("THALASSOR_TEXTURE_DIR", os.path.dirname(program_path()))


def wait_until(what, check, timeout=20.0, every=0.05):
    """processes.wait_until, by default as long as a window's program takes."""
    return processes.wait_until(what, check, timeout, every)


class XServer:
    """A private Xvfb on a display number it picks itself (-displayfd), so
    tests run side by side."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset", "+extension", "GLX"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            while not number.endswith(b"\n"):
                byte = f.read(1)
                if not byte:
                    self.stop()
                    raise RuntimeError("Xvfb ended before it named its display")
                number += byte
        self.display = ":" + number.decode().strip()

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        # In a sanitizer build the leak report at exit also lists what the
        # windowing toolkit and the unloaded GL driver keep; the tests read
        # the report (own_leaks) instead of letting it decide the status.
        env["LSAN_OPTIONS"] = "exitcode=0"
        env.pop("WAYLAND_DISPLAY", None)
        # Only the tests that record ask for a recording.
        env.pop("THALASSOR_RECORD", None)
        return env

    def run(self, *args, check=True):
        """Runs an X client tool (xdotool, xwd, xwininfo) on this display."""
        done = subprocess.run(list(args), env=self.env(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError("%s exited %d: %s" % (" ".join(args), done.returncode,
                                                     done.stderr.decode(errors="replace")))
        return done.stdout

    def stop(self):
        stop_process(self.process)


class Program:
    """One run of the program, in a working directory of its own that holds
    the chosen texture files, or in the one given. The harness's own files
    (console output, frame counts) lie in a directory apart, so that a test
    can make the working directory unreadable or list what the program made
    there."""

    def __init__(self, server, args=(), textures=("sand.raw", "surface.raw"), env=None,
                 workdir=None, program=None, count_frames=True):
        self.server = server
        self.own_dir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix="thalassor-e2e-")
        for name in textures:
            shutil.copyfile(os.path.join(texture_dir(), name), os.path.join(self.workdir, name))
        self.files = tempfile.mkdtemp(prefix="thalassor-e2e-files-")
        self.stdout_path = os.path.join(self.files, "stdout.txt")
        self.stderr_path = os.path.join(self.files, "stderr.txt")
        run_env = server.env() if server else dict(os.environ)
        self.count_path = None
        self.wine_swaps = under_wine() and count_frames
        self.swaps_seen, self.stderr_read = 0, 0
        if self.wine_swaps:
            run_env["WINEDEBUG"] = WINE_SWAP_TRACE
        elif count_frames:
            # The frame-counting shim, so pictures are taken after whole
            # frames however slowly the machine draws them.
            self.count_path = os.path.join(self.files, "frames.bin")
            run_env.update(swap_counter_env(os.path.join(self.files, "swaps.txt")))
            run_env["THALASSOR_SWAP_COUNT"] = self.count_path
        run_env.update(env or {})
        command = [program] if program else launcher() + [program_path()]
        self.started = time.monotonic()
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(command + list(args), cwd=self.workdir,
                                            env=run_env, stdout=out, stderr=err)
        self.window = None

    # Process.

    def wait_exit(self, timeout=20.0):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError("the program was still running after %.0f s" % timeout)

    def alive(self):
        return self.process.poll() is None

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stderr(self):
        """What the program wrote to standard error (without Wine's trace of
        the buffer swaps)."""
        with open(self.stderr_path, "rb") as f:
            text = f.read().decode(errors="replace")
        if self.wine_swaps:
            text = "".join(line for line in text.splitlines(True)
                           if not _WINE_TRACE_LINE.match(line))
        return text

    def stop(self):
        stop_process(self.process)
        shutil.rmtree(self.files, ignore_errors=True)
        if self.own_dir:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def frames(self):
        """Frames shown so far."""
        if self.wine_swaps:
            # Counted on from where the last call stopped reading.
            with open(self.stderr_path, "rb") as f:
                f.seek(self.stderr_read)
                data = f.read()
            end = data.rfind(b"\n") + 1
            self.swaps_seen += data[:end].count(WINE_SWAP_LINE)
            self.stderr_read += end
            return self.swaps_seen
        return processes.frame_count(self.count_path)

    def after_frames(self, n=2, timeout=30.0):
        """Waits until n more frames have been shown."""
        target = self.frames() + n
        wait_until("%d more frames" % n, lambda: self.frames() >= target, timeout, every=0.02)

    # Window.

    def find_window(self, timeout=30.0):
        """The window with the program's title, once it is shown."""
        def search():
            if not self.alive():
                raise RuntimeError("the program ended (status %s) before its window appeared; "
                                   "stderr: %s" % (self.process.returncode, self.stderr()))
            out = self.server.run("xdotool", "search", "--onlyvisible", "--name",
                                  "^" + re.escape(TITLE) + "$", check=False)
            ids = out.decode().split()
            return ids[0] if ids else None
        if not under_wine():
            self.window = wait_until("a window titled %r" % TITLE, search, timeout)
            return self.window

        # With no window manager on the server, Wine makes its window the
        # active one (the one that gets the keys) when the window gets the
        # input focus. Wine may replace the X window once while the graphics
        # context is set up, so a window that vanishes is looked for again.
        def search_and_focus():
            window = search()
            if window is None:
                return None
            # The same window a moment later: not one about to be replaced.
            time.sleep(0.3)
            if search() != window:
                return None
            done = subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.server.env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            return window if done.returncode == 0 else None
        self.window = wait_until("a window titled %r to take the focus" % TITLE, search_and_focus,
                                 timeout)
        return self.window

    def shown(self):
        """Waits for the window and its first drawn frame, then puts the
        pointer over it so that keys reach it. Returns the program."""
        self.find_window()
        self.drawn_screenshot()
        self.point_at(320, 240)
        return self

    def geometry(self):
        """(x, y, width, height) of the window's client area on the screen."""
        info = self.on_window("xwininfo", "-id").decode()
        def field(name):
            return int(re.search(r"%s:\s+(-?\d+)" % re.escape(name), info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def on_window(self, *args, extra=()):
        """Runs an X client tool with the window's id after args. Under Wine
        the X window can still be replaced after it first took the focus (as
        the graphics context is set up); a tool that finds the old one gone
        looks for the window again and runs once more."""
        for attempt in range(3):
            try:
                return self.server.run(*(list(args) + [self.window] + list(extra)))
            except RuntimeError as error:
                if not under_wine() or "BadWindow" not in str(error) or attempt == 2:
                    raise
                self.find_window()

    def screenshot(self):
        # The window can be unviewable for a moment: Wine unmaps its window
        # now and then (as when a menu closes), and on a loaded machine X can
        # still be taking the pop-up menu down (xwd's BadMatch). The picture
        # is taken again.
        for attempt in range(10):
            try:
                if not under_wine():
                    return picture.parse_xwd(self.server.run("xwd", "-silent", "-id", self.window))
                return picture.parse_xwd(self.on_window("xwd", "-silent", "-id"))
            except RuntimeError as error:
                if attempt == 9 or (not under_wine() and "BadMatch" not in str(error)):
                    raise
                time.sleep(0.05)

    def settled_screenshot(self, differs_from=None, timeout=30.0):
        """A picture that three shots in a row, 0.2 s apart, agree on: the
        scene has stopped changing (paused) and the last frame is on the
        screen. With differs_from, first waits for the picture to leave that
        one, so a slow program cannot be caught before it has redrawn."""
        if differs_from is not None:
            wait_until("the picture to change", lambda: self.screenshot().rgb != differs_from.rgb,
                       timeout)
        shot = self.screenshot()
        end = time.monotonic() + timeout
        while True:
            # Two whole frames later: the scene has been drawn again since.
            self.after_frames(2, timeout)
            again = self.screenshot()
            if again.rgb == shot.rgb:
                return again
            if time.monotonic() > end:
                raise TimeoutError("gave up after %.0f s waiting for the picture to hold still"
                                   % timeout)
            shot = again

    def shows(self, expected, timeout=30.0):
        """Whether the window comes to show exactly the expected picture."""
        try:
            wait_until("the expected picture", lambda: self.screenshot().rgb == expected.rgb,
                       timeout, every=0.1)
            return True
        except TimeoutError:
            return False

    def drawn_screenshot(self, timeout=30.0):
        """The first picture that shows a drawn frame: the frame's clear
        colour appears once the scene has been drawn."""
        def drawn():
            shot = self.screenshot()
            return shot if picture.fraction_where(shot, picture.is_clear_colour) > 0.01 else None
        return wait_until("a drawn frame", drawn, timeout, every=0.1)

    # Input, through the X test extension with the pointer over the window,
    # as a person's keyboard and mouse would arrive.

    def point_at(self, x, y):
        self.on_window("xdotool", "mousemove", "--window", extra=(str(x), str(y)))

    def key(self, *names):
        for name in names:
            self.server.run("xdotool", "key", "--delay", "30", name)

    def key_down(self, name):
        self.server.run("xdotool", "keydown", name)

    def key_up(self, name):
        self.server.run("xdotool", "keyup", name)

    def drag(self, button, start, end, steps=10):
        """Presses button at start, moves to end in steps, releases."""
        self.point_at(*start)
        self.server.run("xdotool", "mousedown", str(button))
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.point_at(x, y)
            time.sleep(0.02)
        self.server.run("xdotool", "mouseup", str(button))

    def choose_from_menu(self, entry, entries=3):
        """Opens the pop-up menu with a middle click over the window, moves to
        entry (counted from 0 at the top) and clicks it with the left
        button, as a person picks from the menu."""
        self.point_at(100, 100)
        self.click(2)
        # The menu opens at the pointer; find its window below the pointer.
        self.point_at(110, 110)
        def menu_window():
            location = self.server.run("xdotool", "getmouselocation", "--shell").decode()
            wid = re.search(r"WINDOW=(\d+)", location).group(1)
            if wid not in ("0", self.window):
                return wid
            # Under Wine that lookup finds no window (Wine's windows carry no
            # window manager's state); the toolkit names its menu windows.
            ids = self.server.run("xdotool", "search", "--onlyvisible", "--name", "^freeglut menu$",
                                  check=False).decode().split()
            return ids[0] if ids else None
        menu = wait_until("the pop-up menu", menu_window, 10)
        info = self.server.run("xwininfo", "-id", menu).decode()
        def field(name):
            return int(re.search(r"%s:\s+(-?\d+)" % re.escape(name), info).group(1))
        x, y = field("Absolute upper-left X"), field("Absolute upper-left Y")
        height = field("Height")
        target_x = x + field("Width") // 2
        target_y = y + height * (2 * entry + 1) // (2 * entries)
        # Moved in steps, so the menu follows the pointer entry by entry.
        px, py = x + 10, y + 10
        for i in range(1, 11):
            self.server.run("xdotool", "mousemove", str(px + (target_x - px) * i // 10),
                            str(py + (target_y - py) * i // 10))
            time.sleep(0.02)
        time.sleep(0.1)
        self.click(1)

    def click(self, button):
        self.server.run("xdotool", "click", str(button))

    def resize(self, width, height):
        self.on_window("xdotool", "windowsize", extra=(str(width), str(height)))


def start_as_desktop_entry_and_quit(server, command, workdir):
    """The program started as its desktop entry starts it (command alone, in
    workdir, nothing copied there), its first frame drawn, then ended with
    Esc. Returns (exit status, stdout, stderr)."""
    program = Program(server, textures=(), workdir=workdir, program=command, count_frames=False)
    try:
        program.shown()
        program.key("Escape")
        status = program.wait_exit()
        return status, program.stdout(), program.stderr()
    finally:
        program.stop()


def own_leaks(stderr_text):
    """The leak records in a leak report that have a frame in the program's
    own sources or binary. Leaks of the toolkit and the GL driver, which the
    process leaves to its exit, do not count."""
    source_root = os.environ.get("THALASSOR_SOURCE_DIR", "/nonexistent/")
    binary = os.path.basename(program_path())
    records, current = [], None
    for line in stderr_text.splitlines():
        if re.match(r"(Direct|Indirect) leak of", line):
            current = [line]
            records.append(current)
        elif current is not None and re.match(r"\s+#\d+ ", line):
            current.append(line)
        else:
            current = None
    ours = []
    for record in records:
        frames = record[1:]
        if any(source_root in f or "/%s+0x" % binary in f for f in frames):
            ours.append("\n".join(record))
    return ours


def swap_counter_env(log_path):
    """Environment that preloads the frame-counting shim, logging to
    log_path."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    return {
        "LD_PRELOAD": os.environ["THALASSOR_SWAP_COUNTER"],
        "THALASSOR_SWAP_LOG": log_path,
        # The shim is not instrumented; let a sanitizer build load it first.
        "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0",
    }


def read_swap_log(path):
    """The shim's log as a dict of integers; empty until the first swap."""
    try:
        with open(path) as f:
            pairs = [line.split() for line in f if line.strip()]
    except FileNotFoundError:
        return {}
    return {key: int(value) for key, value in pairs}


def texture_warnings(stderr_text):
    """The program's own warnings about texture files, one a line."""
    return [line for line in stderr_text.splitlines()
            if line.startswith("thalassor: warning: texture file")]


def write_texture(directory, name, size=TEXTURE_BYTES, value=128):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(bytes([value]) * size)

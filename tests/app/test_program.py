"""End-to-end tests of the desktop program in a real X window under Xvfb.

Run one group:  python3 test_program.py GROUP   (THALASSOR_PROGRAM names the
program, THALASSOR_TEXTURE_DIR the directory with sand.raw and surface.raw)."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import harness  # noqa: E402
import picture  # noqa: E402



def save_on_failure(test, name, shot):
    """Keeps a picture where a failing test can point to it."""
    directory = os.environ.get("THALASSOR_E2E_PICTURES", tempfile.gettempdir())
    path = os.path.join(directory, "thalassor-e2e-%s-%d.png" % (name, os.getpid()))
    picture.write_png(shot, path)
    return path


class ProgramTest(unittest.TestCase):
    """A private X server for each test, stopped in every case."""

    def setUp(self):
        self.server = harness.XServer()
        self.addCleanup(self.server.stop)

    def start(self, args=(), textures=("sand.raw", "surface.raw")):
        program = harness.Program(self.server, args, textures)
        self.addCleanup(program.stop)
        program.find_window()
        x, y, w, h = program.geometry()
        program.point_at(w // 2, h // 2)
        return program

    def quit_with(self, program, key):
        program.key(key)
        status = program.wait_exit()
        self.assertEqual(status, 0, "exit status after %s; stderr: %s" % (key, program.stderr()))
        self.assertEqual(harness.own_leaks(program.stderr()), [], "leaks of the program's own")

    def paused_picture(self, program):
        """Pauses the scene (Enter runs one more step, then it holds) and
        returns the still picture."""
        program.drawn_screenshot()
        program.key("Return")
        return program.settled_screenshot()


class HelpSwitches(unittest.TestCase):
    """Help answers with the usage text and status 0 and opens no window, on
    a console without a display too."""

    MATCHING = [["-h"], ["-H"], ["-?"], ["/h"], ["/H"], ["/?"], ["--h"], ["--H"],
                ["-help"], ["/?x"], ["--help"], ["--Help"], ["-Hallo"],
                ["one", "two", "-help"], ["-x", "help", "-", "/?"],
                ["-display", ":4242", "-h"], ["-sync", "--H"], ["-geometry", "10x10", "-?"]]

    def run_help(self, args, env):
        program = harness.Program(None, args, textures=(), env=env, count_frames=False)
        self.addCleanup(program.stop)
        status = program.wait_exit()
        return status, program.stdout(), program.stderr()

    def check_all(self, env, label):
        for args in self.MATCHING:
            with self.subTest(args=args, display=label):
                status, out, err = self.run_help(args, env)
                self.assertEqual(out, harness.USAGE, "usage text for %r" % (args,))
                self.assertEqual(status, 0, "exit status for %r; stderr: %s" % (args, err))
                self.assertEqual(err, "", "stderr for %r" % (args,))

    def test_answers_without_any_display(self):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.check_all(env, "unset")

    def test_never_connects_to_the_display(self):
        # A display name that no server answers: any attempt to open a
        # window would fail.
        self.check_all(dict(os.environ, DISPLAY=":4242"), "absent server")

    def test_answers_with_a_display_and_opens_no_window(self):
        server = harness.XServer()
        self.addCleanup(server.stop)
        self.check_all(server.env(), server.display)
        windows = server.run("xdotool", "search", "--name", ".", check=False).decode().split()
        self.assertEqual(windows, [], "windows left on the server")


class NearMissArguments(ProgramTest):
    """Arguments that only look like help switches start the program."""

    def test_starts_normally(self):
        for args in (["-x"], ["help"], ["-"], ["-x", "help", "-", "x-h"]):
            with self.subTest(args=args):
                program = self.start(args)
                self.quit_with(program, "Escape")
                self.assertEqual(program.stdout(), harness.CONSOLE_OK, "console for %r" % (args,))


class ConsoleLines(ProgramTest):
    """One line per texture, its outcome behind the loading message."""

    CASES = [
        (("sand.raw", "surface.raw"), "OK", "OK"),
        (("surface.raw",), "FAILURE!", "OK"),
        (("sand.raw",), "OK", "FAILURE!"),
        ((), "FAILURE!", "FAILURE!"),
    ]

    def test_reports_each_texture_load(self):
        for textures, sand, surface in self.CASES:
            with self.subTest(present=textures):
                program = self.start(textures=textures)
                program.drawn_screenshot()
                self.quit_with(program, "Escape")
                want = ("Loading texture sand.raw...%s\nLoading texture surface.raw...%s\n"
                        % (sand, surface))
                self.assertEqual(program.stdout(), want, "console with %r present" % (textures,))

    def test_short_and_empty_files_count_as_loaded(self):
        workdir = tempfile.mkdtemp(prefix="thalassor-e2e-")
        self.addCleanup(shutil.rmtree, workdir, True)
        harness.write_texture(workdir, "sand.raw", size=0)
        harness.write_texture(workdir, "surface.raw", size=1000)
        program = harness.Program(self.server, textures=(), workdir=workdir)
        self.addCleanup(program.stop)
        program.shown()
        self.quit_with(program, "Escape")
        self.assertEqual(program.stdout(), harness.CONSOLE_OK)
        # One warning a file, on standard error only.
        self.assertEqual(harness.texture_warnings(program.stderr()), [
            "thalassor: warning: texture file sand.raw has 0 bytes, expected 262144; "
            "the missing texels are zero",
            "thalassor: warning: texture file surface.raw has 1000 bytes, expected 262144; "
            "the missing texels are zero"])


class Window(ProgramTest):
    def test_found_by_title_with_a_640_by_480_client_area(self):
        program = self.start()
        x, y, width, height = program.geometry()
        self.assertEqual((width, height), (640, 480), "client size")
        if harness.under_wine():
            # On Windows the position is the frame's: the client area lies
            # inside its border and below its caption.
            self.assertTrue(5 < x <= 5 + 16 and 35 < y <= 35 + 48,
                            "client area at %r for a frame at (5, 35)" % ((x, y),))
        else:
            self.assertEqual((x, y), (5, 35), "position")

    def test_first_frame_appears_before_any_input(self):
        if harness.under_wine():
            # A Windows program takes no preloaded shim: Wine's trace of the
            # swaps counts its frames.
            program = harness.Program(self.server)
            self.addCleanup(program.stop)
            harness.wait_until("the first buffer swap", lambda: program.frames() >= 1, 60)
        else:
            log = os.path.join(tempfile.mkdtemp(prefix="thalassor-e2e-"), "swaps.txt")
            self.addCleanup(shutil.rmtree, os.path.dirname(log), True)
            program = harness.Program(self.server, env=harness.swap_counter_env(log),
                                      count_frames=False)
            self.addCleanup(program.stop)
            first = harness.wait_until("the first buffer swap", lambda: harness.read_swap_log(log),
                                       30)
            self.assertIn("first_swap_ns", first)
        program.find_window()
        shot = program.drawn_screenshot()
        clear = picture.fraction_where(shot, picture.is_clear_colour)
        self.assertLess(clear, 0.5, "share of the clear colour: the scene should fill most "
                        "of the frame (%s)" % save_on_failure(self, "first", shot))


class Views(ProgramTest):
    def test_bow_view_by_2_and_space_and_back_by_1(self):
        program = self.start()
        orbit = self.paused_picture(program)
        program.key("2")
        bow = program.settled_screenshot(differs_from=orbit)
        changed, _ = picture.changed_pixels(orbit, bow, tolerance=8)
        self.assertGreater(changed / (640.0 * 480), 0.5, "share changed by '2'")
        # The fog draws everything towards one grey: no black outline stays
        # black, and the picture loses colour.
        self.assertGreater(picture.fraction_where(orbit, picture.is_dark), 0.001,
                           "black outlines in the orbit view")
        dark = picture.fraction_where(bow, picture.is_dark)
        self.assertEqual(dark, 0.0, "share of near-black pixels in the bow view (%s)"
                         % save_on_failure(self, "bow", bow))
        _, orbit_colour = picture.contrast_and_colourfulness(orbit)
        _, bow_colour = picture.contrast_and_colourfulness(bow)
        self.assertLess(bow_colour, 0.9 * orbit_colour, "mean colourfulness, bow against orbit")
        program.key("1")
        self.assertTrue(program.shows(orbit), "'1' brings back the orbit view exactly as it was")
        program.key("space")
        self.assertTrue(program.shows(bow), "space to the bow view")
        program.key("space")
        self.assertTrue(program.shows(orbit), "space back to the orbit view")


class PauseAndDrive(ProgramTest):
    def test_paused_scene_holds_still_while_the_vessel_still_answers(self):
        program = self.start()
        still = self.paused_picture(program)
        time.sleep(0.5)
        later = program.screenshot()
        self.assertEqual(picture.changed_pixels(still, later)[0], 0, "pixels changed while paused")

        program.key_down("w")
        time.sleep(1.0)
        program.key_up("w")
        moved = program.settled_screenshot(differs_from=still)
        count, box = picture.changed_pixels(still, moved)
        self.assertGreater(count, 50, "pixels changed by driving forward")
        x0, y0, x1, y1 = box
        share = (x1 - x0) * (y1 - y0) / (640.0 * 480)
        self.assertLess(share, 0.25, "changed region %r is not the vessel's alone (%s)"
                        % (box, save_on_failure(self, "drive", moved)))

        program.key("BackSpace")
        # The bubbles and the light ripples move again.
        harness.wait_until("the animation to run again after Backspace",
                           lambda: program.screenshot().rgb != moved.rgb, 10)


class Mouse(ProgramTest):
    def test_left_drag_in_the_orbit_view_turns_the_camera(self):
        program = self.start()
        still = self.paused_picture(program)
        program.drag(1, (320, 240), (420, 260))
        turned = program.settled_screenshot(differs_from=still)
        changed, _ = picture.changed_pixels(still, turned, tolerance=8)
        self.assertGreater(changed / (640.0 * 480), 0.3, "share changed by a 100-pixel drag")

    def test_wheel_steps_move_nothing(self):
        program = self.start()
        still = self.paused_picture(program)
        for button in (4, 5, 4, 4, 5, 6, 7):
            program.click(button)
        # Events arrive in order: once the bow view shows, the wheel steps
        # have been handled, and back in the orbit view nothing has moved.
        program.key("2")
        program.settled_screenshot(differs_from=still)
        program.key("1")
        self.assertTrue(program.shows(still), "the orbit picture after wheel steps (%s)"
                        % save_on_failure(self, "wheel", program.screenshot()))


class PopupMenu(ProgramTest):
    """The middle button's menu acts as the keys named in its entries."""

    def test_view_entries_switch_views_like_their_keys(self):
        program = self.start()
        orbit = self.paused_picture(program)
        program.key("2")
        bow = program.settled_screenshot(differs_from=orbit)
        program.key("1")
        self.assertTrue(program.shows(orbit), "back to the orbit view by '1'")
        program.choose_from_menu(2)
        self.assertTrue(program.shows(bow), "the bow view after \"View\\t2\"")
        program.choose_from_menu(1)
        self.assertTrue(program.shows(orbit), "the orbit view after \"View\\t1\"")

    def test_exit_entry_ends_with_status_0(self):
        program = self.start()
        program.drawn_screenshot()
        program.choose_from_menu(0)
        status = program.wait_exit()
        self.assertEqual(status, 0, "exit status after \"Exit\\t0\"; stderr: %s" % program.stderr())
        self.assertEqual(harness.own_leaks(program.stderr()), [], "leaks of the program's own")


class Quit(ProgramTest):
    def test_escape_ends_with_status_0(self):
        program = self.start()
        program.drawn_screenshot()
        self.quit_with(program, "Escape")

    def test_key_0_ends_with_status_0(self):
        program = self.start()
        program.drawn_screenshot()
        self.quit_with(program, "0")


class Resize(ProgramTest):
    def test_survives_tiny_and_huge_sizes_and_back(self):
        program = self.start()
        program.drawn_screenshot()
        for width, height in ((1, 1), (4096, 3072), (3000, 1), (1, 2000), (640, 480)):
            program.resize(width, height)
            harness.wait_until("the window at %dx%d" % (width, height),
                               lambda: program.geometry()[2:] == (width, height), 10)
            time.sleep(0.5)
            self.assertTrue(program.alive(), "ended after a resize to %dx%d; stderr: %s"
                            % (width, height, program.stderr()))
        shot = program.drawn_screenshot()
        self.assertEqual((shot.width, shot.height), (640, 480))
        self.quit_with(program, "Escape")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:], verbosity=2)

#!/usr/bin/env python3
"""The pieces of gl_calls.py that decide what a recording says: numbers
written exactly, arguments taken apart, pointers masked, and a comparison
that names the first call that differs."""

import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gl_calls  # noqa: E402


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


class Numbers(unittest.TestCase):
    def test_floats_read_back_to_the_same_single_precision_value(self):
        for value in (0.7, 0.65, 0.3, 0.33, 35.8, -0.0, 1e-7, 3.4e38, 0.1 + 2 ** -25):
            stored = single(value)
            text = gl_calls.float_text(stored, double=False)
            self.assertEqual(single(float(text)), stored, text)

    def test_neighbouring_floats_are_written_differently(self):
        stored = single(0.7)
        above = struct.unpack("f", struct.pack("I", struct.unpack("I", struct.pack("f", stored))[0]
                                               + 1))[0]
        self.assertEqual(gl_calls.float_text(stored, double=False), "0.7")
        self.assertNotEqual(gl_calls.float_text(above, double=False), "0.7")

    def test_doubles_keep_double_precision(self):
        self.assertEqual(gl_calls.float_text(single(0.1), double=True), repr(single(0.1)))
        self.assertEqual(gl_calls.float_text(-0.2002503128911139, double=True),
                         "-0.2002503128911139")
        self.assertEqual(gl_calls.float_text(30.0, double=True), "30")


class Arguments(unittest.TestCase):
    def test_a_dump_line_is_taken_apart_at_its_top_level_commas(self):
        number, shown, returned = gl_calls.parse_dump_line(
            "12 glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, {0.2, 0.7, 0.7, 0.4}) // fake")
        self.assertEqual((number, shown, returned),
                         (12, ["GL_FRONT_AND_BACK", "GL_DIFFUSE", "{0.2, 0.7, 0.7, 0.4}"], None))
        self.assertEqual(gl_calls.parse_dump_line("7 glIsTexture(100) = GL_TRUE")[2], "GL_TRUE")

    def test_values_come_exact_from_the_trace_and_names_from_the_dump(self):
        values = [1032, 4609, [single(0.2), single(0.65), single(0.7), single(0.4)]]
        shown = ["GL_FRONT_AND_BACK", "GL_DIFFUSE", "{0.2, 0.6500000, 0.7, 0.4}"]
        self.assertEqual([gl_calls.value_text(v, s, False) for v, s in zip(values, shown)],
                         ["GL_FRONT_AND_BACK", "GL_DIFFUSE", "{0.2, 0.65, 0.7, 0.4}"])
        self.assertEqual(gl_calls.value_text([single(2.0)], "&2", False), "&2")

    def test_pointers_are_masked_and_pixel_data_kept_as_length_and_checksum(self):
        self.assertEqual(gl_calls.value_text(gl_calls.Pointer(0x7f18b06cc010), "0x7f18b06cc010",
                                             False), "<pointer>")
        self.assertEqual(gl_calls.value_text(gl_calls.Pointer(0), "NULL", False), "NULL")
        self.assertEqual(gl_calls.value_text(b"\x00\x01", "blob(2)", False),
                         "blob(2, crc32 %08x)" % __import__("zlib").crc32(b"\x00\x01"))


class Comparison(unittest.TestCase):
    def setUp(self):
        self.golden = tempfile.mkdtemp(prefix="thalassor-gl-calls-test-")
        self.addCleanup(shutil.rmtree, self.golden, True)
        with open(os.path.join(self.golden, "cases.txt"), "w") as f:
            f.write("# NAME TICKS TEXTURES SCRIPT\nframe 0 textured idle.txt\n")
        os.mkdir(os.path.join(self.golden, "gl-calls"))
        self.expected = ["glEnable(GL_LIGHTING)", "glFogf(GL_FOG_END, 20)", "glEnd()"]
        with open(gl_calls.expected_path(self.golden, "frame"), "w") as f:
            f.write("\n".join(gl_calls.header(self.golden, "frame") + self.expected) + "\n")

    def test_the_same_calls_pass(self):
        self.assertIsNone(gl_calls.check(list(self.expected), self.golden, "frame"))

    def test_the_first_differing_call_is_named_with_both_versions(self):
        actual = ["glEnable(GL_LIGHTING)", "glFogf(GL_FOG_END, 22)", "glEnd()"]
        problem = gl_calls.check(actual, self.golden, "frame")
        self.assertIn("GL call 2 of 3 differs (after: glEnable(GL_LIGHTING))", problem)
        self.assertIn("expected: glFogf(GL_FOG_END, 20)", problem)
        self.assertIn("actual:   glFogf(GL_FOG_END, 22)", problem)

    def test_missing_and_extra_calls_are_named(self):
        self.assertIn("2 GL calls recorded, 3 expected; the first call missing: glEnd()",
                      gl_calls.check(self.expected[:2], self.golden, "frame"))
        self.assertIn("the first call too many: glFlush()",
                      gl_calls.check(self.expected + ["glFlush()"], self.golden, "frame"))
        self.assertIn("no recorded calls", gl_calls.check(self.expected, self.golden, "other"))


if __name__ == "__main__":
    unittest.main()

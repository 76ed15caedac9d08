#!/usr/bin/env python3
"""The GL calls of the golden frames: every call that thalassor-render makes,
and that GLU makes for it, with its arguments, recorded with apitrace.

    gl_calls.py check  RENDER_TOOL TEXTURE_DIR GOLDEN_DIR NAME...
    gl_calls.py record RENDER_TOOL TEXTURE_DIR GOLDEN_DIR NAME...

NAME is a line of GOLDEN_DIR/cases.txt. `record` writes
GOLDEN_DIR/gl-calls/NAME.txt; `check` records again and compares with that
file exactly, naming the first call that differs. Kept out of the recording:
context creation (egl*), the calls the tracer adds itself, and queries of the
driver (glGet*, glIs*), which report on the driver rather than draw. Pointers
become <pointer>; uploaded pixel data is kept as its length and CRC-32.
Floats are written as the shortest decimal that reads back to the same
single-precision value (double-precision arguments as doubles), so a
recording pins every value exactly."""

import os
import pickle
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

# Call flags of apitrace's trace model.
CALL_FLAG_FAKE = 1 << 0
CALL_FLAG_NO_SIDE_EFFECTS = 1 << 2
CALL_FLAG_VERBOSE = 1 << 7
DROPPED_FLAGS = CALL_FLAG_FAKE | CALL_FLAG_NO_SIDE_EFFECTS | CALL_FLAG_VERBOSE

# GL entry points whose floating-point arguments are doubles.
DOUBLE_FUNCTION = re.compile(r"(Matrixd|[1-4]dv?|Translated|Rotated|Scaled|ClearDepth|DepthRange|"
                             r"Ortho|Frustum)$")
HEADER = "# "


class Pointer(int):
    """apitrace's pickled pointer type."""


class TraceUnpickler(pickle.Unpickler):
    """Reads apitrace's pickled calls, which use one class of their own."""

    def find_class(self, module, name):
        if name == "Pointer":
            return Pointer
        raise pickle.UnpicklingError("unexpected class %s.%s in the trace" % (module, name))


def read_cases(golden_dir):
    cases = {}
    with open(os.path.join(golden_dir, "cases.txt")) as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            name, ticks, textures, script = fields
            cases[name] = (ticks, textures, script)
    return cases


def float_text(value, double):
    """The shortest decimal that reads back as the same float (or double),
    written as Python writes numbers (30, 0.7, 1e-05)."""
    shortest = value
    if not double:
        for precision in range(1, 10):
            shortest = float("%.*g" % (precision, value))
            if struct.unpack("f", struct.pack("f", shortest))[0] == value:
                break
    text = repr(shortest)
    return text[:-2] if text.endswith(".0") else text


def split_top_level(text):
    """Splits 'a, {b, c}, d(e, f)' at the commas outside brackets and quotes."""
    parts, depth, start, quote = [], 0, 0, None
    i = 0
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c in "({[":
            depth += 1
        elif c in ")}]":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
        i += 1
    tail = text[start:].strip()
    if tail:
        parts.append(tail)
    return parts


def value_text(value, shown, double):
    """One argument: exact floats and masked pointers from the pickled value,
    everything else (enum names, integers, strings) as apitrace shows it."""
    if isinstance(value, Pointer):
        return "NULL" if value == 0 else "<pointer>"
    if isinstance(value, float):
        return float_text(value, double)
    if isinstance(value, bytes):
        return "blob(%d, crc32 %08x)" % (len(value), zlib.crc32(value))
    if isinstance(value, list):
        if len(value) == 1 and shown.startswith("&"):
            return "&" + value_text(value[0], shown[1:], double)
        inner = shown[1:-1] if shown.startswith("{") and shown.endswith("}") else ""
        items = split_top_level(inner)
        if len(items) != len(value):
            items = [""] * len(value)
        return "{" + ", ".join(value_text(v, s, double) for v, s in zip(value, items)) + "}"
    return shown


def parse_dump_line(line):
    """(call number, arguments as shown, return value as shown) of one line of
    `apitrace dump --arg-names=no`."""
    number, _, rest = line.partition(" ")
    rest = rest.split(" // ")[0]
    open_at = rest.index("(")
    depth, close_at = 0, None
    for i in range(open_at, len(rest)):
        if rest[i] == "(":
            depth += 1
        elif rest[i] == ")":
            depth -= 1
            if depth == 0:
                close_at = i
                break
    arguments = split_top_level(rest[open_at + 1:close_at])
    returned = rest[close_at + 1:].strip()
    return int(number), arguments, returned[2:] if returned.startswith("= ") else None


def record(render_tool, texture_dir, golden_dir, name):
    """The recorded calls of one golden frame, one line each."""
    apitrace = shutil.which("apitrace")
    if apitrace is None:
        sys.exit("apitrace is not installed (scripts/test-packages.txt lists it)")
    ticks, textures, script = read_cases(golden_dir)[name]
    with tempfile.TemporaryDirectory(prefix="thalassor-gl-calls-") as work:
        no_textures = os.path.join(work, "no-textures")
        os.mkdir(no_textures)
        trace = os.path.join(work, name + ".trace")
        command = [apitrace, "trace", "--api", "egl", "--output", trace, render_tool,
                   "--ticks", ticks, "--textures",
                   texture_dir if textures == "textured" else no_textures,
                   "--out", os.path.join(work, name + ".png"),
                   os.path.join(golden_dir, "scripts", script)]
        # The tracer is preloaded ahead of the sanitizer runtime of a
        # sanitizer build, which then has to be told that this is fine. The
        # leak check at exit stops every thread, which under the tracer's
        # preload can crash on a loaded machine; the same drawing's leaks are
        # checked by the render tests, without the tracer.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                      "verify_asan_link_order=0:detect_leaks=0"]))
        run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             env=env)
        if run.returncode != 0 or not os.path.exists(trace):
            sys.exit("%s: recording failed (status %d): %s\n%s"
                     % (name, run.returncode, " ".join(command), run.stderr))
        dump = subprocess.run([apitrace, "dump", "--color=never", "--multiline=no",
                               "--arg-names=no", trace], capture_output=True, text=True, check=True)
        pickled = subprocess.run([apitrace, "pickle", trace], capture_output=True, check=True)
    calls = {}
    with tempfile.TemporaryFile() as stream:
        stream.write(pickled.stdout)
        stream.seek(0)
        unpickler = TraceUnpickler(stream)
        while True:
            try:
                number, function, args, _, flags = unpickler.load()
            except EOFError:
                break
            if flags & DROPPED_FLAGS or function.startswith("egl"):
                continue
            calls[number] = (function, [value for _, value in args])
    lines = []
    for line in dump.stdout.splitlines():
        if not line or line.startswith("//") or not line[0].isdigit():
            continue
        number, shown, returned = parse_dump_line(line)
        if number not in calls:
            continue
        function, values = calls[number]
        if len(shown) != len(values):
            sys.exit("%s: call %d %s: %d arguments shown, %d recorded"
                     % (name, number, function, len(shown), len(values)))
        double = bool(DOUBLE_FUNCTION.search(function))
        text = function + "(" + ", ".join(
            value_text(v, s, double) for v, s in zip(values, shown)) + ")"
        if returned is not None:
            text += " = " + re.sub(r"0x[0-9a-f]{9,}", "<pointer>", returned)
        lines.append(text)
    return lines


def expected_path(golden_dir, name):
    return os.path.join(golden_dir, "gl-calls", name + ".txt")


def header(golden_dir, name):
    ticks, textures, script = read_cases(golden_dir)[name]
    return [HEADER + "GL calls of the golden frame '%s': thalassor-render --ticks %s, %s, "
            "scripts/%s" % (name, ticks, textures, script),
            HEADER + "Recorded with apitrace by scripts/update.sh gl-calls; do not edit."]


def check(lines, golden_dir, name):
    """None when the recording is the expected one, else what differs."""
    path = expected_path(golden_dir, name)
    try:
        with open(path) as f:
            expected = [line.rstrip("\n") for line in f if not line.startswith(HEADER)]
    except FileNotFoundError:
        return "%s: no recorded calls in %s (scripts/update.sh gl-calls writes them)" % (name, path)
    for number, (want, got) in enumerate(zip(expected, lines), start=1):
        if want != got:
            before = expected[number - 2] if number > 1 else "(the start of the recording)"
            return ("%s: GL call %d of %d differs (after: %s)\n  expected: %s\n  actual:   %s"
                    % (name, number, len(expected), before, want, got))
    if len(lines) != len(expected):
        extra = (lines if len(lines) > len(expected) else expected)[min(len(lines), len(expected))]
        return ("%s: %d GL calls recorded, %d expected; the first call %s: %s"
                % (name, len(lines), len(expected),
                   "too many" if len(lines) > len(expected) else "missing", extra))
    return None


def main(argv):
    if len(argv) < 6 or argv[1] not in ("check", "record"):
        sys.exit(__doc__)
    mode, render_tool, texture_dir, golden_dir, names = argv[1], argv[2], argv[3], argv[4], argv[5:]
    failed = False
    for name in names:
        lines = record(render_tool, texture_dir, golden_dir, name)
        if mode == "record":
            os.makedirs(os.path.dirname(expected_path(golden_dir, name)), exist_ok=True)
            with open(expected_path(golden_dir, name), "w") as f:
                f.write("\n".join(header(golden_dir, name) + lines) + "\n")
            print("recorded %d GL calls of %s" % (len(lines), name))
            continue
        problem = check(lines, golden_dir, name)
        if problem:
            print(problem)
            failed = True
            break
        print("%s: %d GL calls as recorded" % (name, len(lines)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

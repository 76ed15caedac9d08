#!/usr/bin/env python3
"""Checks that the golden tests catch any one-value change of the drawing's
tables: every number of the materials and lamps, the mesh vertices and face
lists, the fog and the view constants, and the changes that once went
unnoticed (fog end 20 -> 22, bubble diffuse green 0.7 -> 0.65, hull
shininess 40 -> 30, lid diffuse red 0.3 -> 0.33).

Each change is made in a scratch copy of the source tree, thalassor-render is
rebuilt there, and the GL-call recordings of the golden frames are checked
(then the golden pictures, for a change the calls do not show). A change
that no check catches is listed; the run fails if there is one that is not
known to be invisible.

Usage: scripts/mutate-drawing.py [--jobs N] [--only TEXT] [--keep] [--list]
  --jobs N     scratch copies building and checking at once (default 6)
  --only TEXT  only the changes whose description contains TEXT
  --keep       leave the scratch copies in place
  --list       list the changes and stop

It takes about eight minutes with --jobs 8 on a 15-core machine."""

import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOLDEN = os.path.join("tests", "tools", "render")

# The lamps' second and third attenuation factors are never handed to OpenGL
# (only the constant one is), so no check can see them change.
KNOWN_INVISIBLE = re.compile(r"lights\[\d\] attenuation\[[12]\]")

MATERIAL_FIELDS = ["ambient", "diffuse", "specular", "emission"]
LAMP_FIELDS = [("ambient", 4), ("diffuse", 4), ("specular", 4), ("attenuation", 3),
               ("position", 4)]
FLOAT = re.compile(r"-?\d+\.\d+f")
INT = re.compile(r"-?\d+")


class Mutation:
    def __init__(self, path, line, start, end, new, what):
        self.path, self.line, self.start, self.end, self.new, self.what = (
            path, line, start, end, new, what)


def changed_float(text):
    """A clearly different value, a tenth more (0.05 for a zero), written
    with the literal's own suffix."""
    value = float(text.rstrip("f"))
    new = repr(round(0.05 if value == 0 else value * 1.1, 6))
    return new + ("f" if text.endswith("f") else "")


def float_mutations(path, line_number, line, names):
    """One mutation per float literal of the line, named in order by names."""
    found = list(FLOAT.finditer(line))
    if len(found) != len(names):
        raise SystemExit("%s:%d: %d numbers, expected %d" % (path, line_number, len(found),
                                                            len(names)))
    return [Mutation(path, line_number, m.start(), m.end(), changed_float(m.group()),
                     "%s %s -> %s" % (name, m.group(), changed_float(m.group())))
            for m, name in zip(found, names)]


def read_lines(path):
    with open(os.path.join(ROOT, path)) as f:
        return f.read().split("\n")


def material_and_lamp_mutations():
    path = "render/material_data.cpp"
    mutations, lamp = [], 0
    for number, line in enumerate(read_lines(path), start=1):
        material = re.match(r"const Material (\w+)\s*=", line)
        if material:
            names = ["%s %s[%d]" % (material.group(1), field, k)
                     for field in MATERIAL_FIELDS for k in range(4)]
            names.append("%s shininess" % material.group(1))
            mutations += float_mutations(path, number, line, names)
        elif line.strip().startswith("{{") and "Material" not in line:
            names = ["lights[%d] %s[%d]" % (lamp, field, k)
                     for field, count in LAMP_FIELDS for k in range(count)]
            mutations += float_mutations(path, number, line, names)
            lamp += 1
    return mutations


def mesh_mutations():
    path = "render/mesh_data.cpp"
    mutations, table, vertex = [], None, 0
    for number, line in enumerate(read_lines(path), start=1):
        start = re.match(r"const (Vec3|int) (\w+)\[\d+\] = \{", line)
        if start:
            table, vertex = start.group(2), 0
            continue
        if line.startswith("};"):
            table = None
            continue
        if table is None:
            continue
        code = line.split("//")[0]
        if table.endswith("Vertices"):
            names = ["%s[%d].%s" % (table, vertex, axis) for axis in "xyz"]
            mutations += float_mutations(path, number, code, names)
            vertex += 1
        else:
            # Each vertex index of a face, moved to the next vertex; the -1
            # separators are the list's structure, not its values.
            face = line.split("//")[1].split()[0] if "//" in line else "end"
            for m in INT.finditer(code):
                if m.group() == "-1":
                    continue
                new = str((int(m.group()) + 1) % 8)
                mutations.append(Mutation(path, number, m.start(), m.end(), new,
                                          "%s face %s index %s -> %s"
                                          % (table, face, m.group(), new)))
    return mutations


def camera_mutations():
    path = "render/camera.cpp"
    mutations = []
    for number, line in enumerate(read_lines(path), start=1):
        constant = re.match(r"constexpr (?:float|double) (k\w+)(\[\d\])?\s*=", line)
        if constant:
            for k, m in enumerate(re.finditer(r"-?\d+\.\d+f?", line)):
                text = m.group()
                new = changed_float(text)
                name = constant.group(1) + ("[%d]" % k if constant.group(2) else "")
                mutations.append(Mutation(path, number, m.start(), m.end(), new,
                                          "%s %s -> %s" % (name, text, new)))
        if "GL_FOG_MODE, GL_LINEAR" in line:
            at = line.index("GL_LINEAR")
            mutations.append(Mutation(path, number, at, at + len("GL_LINEAR"), "GL_EXP",
                                      "fog mode GL_LINEAR -> GL_EXP"))
    return mutations


def named_mutations():
    """The four changes of the report that once passed the whole suite."""
    wanted = [("render/camera.cpp", "constexpr float kFogEnd = 20.0f;", "20.0f", "22.0f",
               "reported: fog end 20 -> 22"),
              ("render/material_data.cpp", "const Material bubbleMaterial", "0.7f", "0.65f",
               "reported: bubble diffuse green 0.7 -> 0.65"),
              ("render/material_data.cpp", "const Material hullMaterial", "40.0f", "30.0f",
               "reported: hull shininess 40 -> 30"),
              ("render/material_data.cpp", "const Material lidMaterial", None, "0.33f",
               "reported: lid diffuse red 0.3 -> 0.33")]
    mutations = []
    for path, marker, old, new, what in wanted:
        for number, line in enumerate(read_lines(path), start=1):
            if marker in line:
                if old is None:  # the first number of the second group
                    groups = [m for m in FLOAT.finditer(line)]
                    m = groups[4]
                    start, end = m.start(), m.end()
                else:
                    start = line.index(old)
                    end = start + len(old)
                mutations.append(Mutation(path, number, start, end, new, what))
                break
        else:
            raise SystemExit("%s: no line with %r" % (path, marker))
    return mutations


def run(command, cwd, log):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    log.append(result.stdout)
    return result.returncode


class Scratch:
    """One copy of the source tree with its own build directory."""

    def __init__(self, base, index):
        self.source = os.path.join(base, "copy-%d" % index, "src")
        self.build = os.path.join(base, "copy-%d" % index, "build")
        files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT,
                               capture_output=True, text=True, check=True).stdout.split("\n")
        for name in filter(None, files):
            target = os.path.join(self.source, name)
            if os.path.isfile(os.path.join(ROOT, name)):
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(os.path.join(ROOT, name), target)
        log = []
        if (run(["cmake", "-S", self.source, "-B", self.build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                 "-DTHALASSOR_BUILD_BENCHMARKS=OFF"], self.source, log) != 0 or
                self.make(log) != 0 or
                run(["cmake", "--build", self.build, "-j2", "--target", "golden_test"],
                    self.source, log) != 0):
            raise SystemExit("the scratch copy does not build:\n" + "".join(log))

    def make(self, log):
        return run(["cmake", "--build", self.build, "-j2", "--target", "thalassor-render",
                    "thalassor-texture-files"], self.source, log)

    def tool(self):
        return os.path.join(self.build, "tools", "thalassor-render")

    def cases(self):
        with open(os.path.join(self.source, GOLDEN, "cases.txt")) as f:
            return [line.split()[0] for line in f if line.split() and not line.startswith("#")]

    def verdict(self, mutation):
        """Which check caught the change: 'GL calls', 'pictures', 'nothing'
        or 'does not build'."""
        path = os.path.join(self.source, mutation.path)
        with open(path) as f:
            original = f.read()
        lines = original.split("\n")
        line = lines[mutation.line - 1]
        lines[mutation.line - 1] = line[:mutation.start] + mutation.new + line[mutation.end:]
        try:
            with open(path, "w") as f:
                f.write("\n".join(lines))
            log = []
            if self.make(log) != 0:
                return "does not build", "".join(log)[-2000:]
            check = [sys.executable, os.path.join(self.source, GOLDEN, "gl_calls.py"), "check",
                     self.tool(), os.path.join(self.build, "app"),
                     os.path.join(self.source, GOLDEN)] + self.cases()
            calls_caught = run(check, self.source, log) != 0
            detail = "\n".join(l for l in log[-1].split("\n") if l and "as recorded" not in l)
            # The reported changes are also held to the pictures, to show both.
            if calls_caught and not mutation.what.startswith("reported:"):
                return "GL calls", detail
            pictures = [os.path.join(self.build, "tests", "tools", "render", "golden_test"),
                        "--gtest_filter=GoldenPictures.RenderedFramesMatchTheReferences"]
            pictures_caught = run(pictures, self.source, log) != 0
            if pictures_caught:
                detail += "".join("\n" + l for l in log[-1].split("\n") if "pixels differ" in l)
            if calls_caught:
                return "GL calls" + (" and pictures" if pictures_caught else ""), detail
            return ("pictures" if pictures_caught else "nothing"), detail
        finally:
            with open(path, "w") as f:
                f.write(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--only", default="")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--list", action="store_true", help="list the changes and stop")
    options = parser.parse_args()

    mutations = (named_mutations() + material_and_lamp_mutations() + mesh_mutations() +
                 camera_mutations())
    mutations = [m for m in mutations if options.only in m.what]
    if options.list:
        for m in mutations:
            print("%s:%d: %s" % (m.path, m.line, m.what))
        return 0
    started = time.time()
    base = tempfile.mkdtemp(prefix="thalassor-mutations-")
    print("%d changes, %d scratch copies in %s" % (len(mutations), options.jobs, base), flush=True)
    work = queue.Queue()
    for m in mutations:
        work.put(m)
    results, lock = [], threading.Lock()

    def worker(index):
        scratch = Scratch(base, index)
        while True:
            try:
                m = work.get_nowait()
            except queue.Empty:
                return
            caught, detail = scratch.verdict(m)
            with lock:
                results.append((m, caught, detail))
                print("[%3d/%d] %-16s %s" % (len(results), len(mutations), caught, m.what),
                      flush=True)

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(options.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if not options.keep:
        shutil.rmtree(base, ignore_errors=True)

    counts = {}
    for _, caught, _ in results:
        counts[caught] = counts.get(caught, 0) + 1
    missed = [m for m, caught, _ in results if caught == "nothing"]
    unexpected = [m for m in missed if not KNOWN_INVISIBLE.search(m.what)]
    print("\n%d changes in %.0f s: %s" % (len(results), time.time() - started,
                                          ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    for m in missed:
        print("not caught%s: %s" % ("" if m in unexpected else " (never reaches OpenGL)", m.what))
    for m, caught, detail in results:
        if m.what.startswith("reported:"):
            print("%s: caught by %s\n    %s" % (m.what, caught, detail.replace("\n", "\n    ")))
    return 1 if unexpected or counts.get("does not build") else 0


if __name__ == "__main__":
    sys.exit(main())

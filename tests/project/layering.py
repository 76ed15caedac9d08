#!/usr/bin/env python3
"""Fails on an #include that points the wrong way between the project's
libraries.

    layering.py SOURCE_DIR [--program FILE,FILE...]

--program: the program target's own sources, relative to SOURCE_DIR (which
may use the renderer and the window, not the tools).

Each top-level directory with C++ code has a row in LAYERS, and a sub-folder
may have one of its own (tools/trace): the include prefixes its code must not use. A file
is held to its nearest directory's row for what it includes itself, and each
source file also for everything it reaches through the project's headers, so
a forbidden header cannot come in by way of an allowed one. Headers included only by the program's sources
belong to the program.

Two headers of one file name also fail: an include or a reader going by
the name takes them for one.
"""
import os
import re
import sys
from pathlib import Path

GLUT = ["GL/glut.h", "GL/freeglut", "GLUT/"]
GL = ["GL/", "EGL/", "GLES", "KHR/"]  # GL/ covers GLU and GLUT too
EGL = ["EGL/"]

# The platform's windows and headless context, which only the program (the
# windows) and the picture tools and tests (the context) may reach.
WINDOWS = ["platform/glut/", "platform/x11/", "platform/win32/", "platform/web/", "platform/egl/"]

# directory, or a sub-folder held to a row of its own: the include prefixes
# its code must not use
LAYERS = {
    "sim": GL + ["app/", "render/", "terrain/", "tools/", "platform/", "replay/"],
    "terrain": GL + ["app/", "render/", "tools/", "platform/", "replay/"],
    "replay": GL + ["app/", "render/", "terrain/", "tools/"] + WINDOWS,
    "render": GLUT + EGL + ["app/", "tools/", "platform/"],
    "gl11": GLUT + ["app/", "render/", "tools/", "platform/", "sim/", "terrain/", "replay/"],
    "glu": GLUT + EGL + ["app/", "render/", "tools/", "platform/", "sim/", "terrain/", "replay/"],
    "app": GL + ["render/", "tools/"] + WINDOWS,
    # The system alone, below the replay format (which reads its script
    # files through it); the format's event kinds are defined here.
    "platform": GL + ["app/", "render/", "tools/", "sim/", "terrain/", "gl11/", "replay/"] + WINDOWS,
    # The only code that uses the windowing toolkit: the desktop's window and
    # the web page's, over the OpenGL 1.1 layer.
    "platform/glut": EGL + ["app/", "render/", "tools/", "sim/", "terrain/", "gl11/", "replay/",
                            "platform/x11/", "platform/web/", "platform/win32/", "platform/egl/"],
    # The screensaver's window, through Xlib, with GLX or with EGL and the
    # OpenGL 1.1 layer.
    "platform/x11": GLUT + ["app/", "render/", "tools/", "sim/", "terrain/", "replay/",
                            "platform/glut/", "platform/web/", "platform/win32/", "platform/egl/"],
    # The Windows screensaver's window: Win32 and WGL, no toolkit.
    "platform/win32": GLUT + EGL + ["app/", "render/", "tools/", "sim/", "terrain/", "gl11/", "replay/",
                                    "platform/glut/", "platform/x11/", "platform/web/", "platform/egl/"],
    "platform/web": EGL + ["app/", "render/", "tools/", "sim/", "terrain/", "replay/",
                           "platform/glut/", "platform/x11/", "platform/win32/", "platform/egl/"],
    "platform/egl": GLUT + ["app/", "render/", "tools/", "sim/", "terrain/", "replay/",
                            "platform/glut/", "platform/x11/", "platform/win32/", "platform/web/"],
    "tools": GLUT + ["platform/glut/", "platform/x11/", "platform/win32/", "platform/web/"],
    # The tools' folders: the trace and textures tools are also built where
    # there is no GL (Windows, Node.js), and no folder uses one above it.
    "tools/common": GL + ["render/"] + WINDOWS + ["tools/images/", "tools/render/",
                          "tools/textures/", "tools/trace/"],
    "tools/trace": GL + ["render/"] + WINDOWS + ["tools/images/", "tools/render/",
                         "tools/textures/"],
    "tools/textures": GL + ["render/"] + WINDOWS + ["tools/images/", "tools/render/",
                            "tools/trace/"],
    "tools/images": GL + ["render/"] + WINDOWS + ["tools/render/", "tools/textures/",
                          "tools/trace/"],
    "tools/render": GLUT + ["platform/glut/", "platform/x11/", "platform/win32/", "platform/web/", "tools/textures/",
                            "tools/trace/"],
    "tests": GLUT,
    "bench": GLUT,
    "fuzz": GLUT,
}
# The program's own sources (and headers only they include) wire the
# window to the libraries: the renderer and the window, never the tools.
PROGRAM = GLUT + EGL + ["tools/", "platform/egl/"]

CODE = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inc"}
SOURCES = {".c", ".cc", ".cpp", ".cxx"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def code_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = Path(dirpath).relative_to(root)
        # Not the build folders, nor out/ (ignored output, as build*/).
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and not (
            rel == Path(".") and (d.startswith("build") or d == "out")))
        for name in sorted(filenames):
            if Path(name).suffix in CODE:
                yield (rel / name).as_posix()


def includes(root, path):
    """(written, resolved) for each include: resolved is the project path
    when the file is the project's, else None."""
    text = (root / path).read_text(errors="replace")
    found = []
    for kind, name in INCLUDE.findall(text):
        candidates = [root / name] + ([root / Path(path).parent / name] if kind == '"' else [])
        hit = next((c for c in candidates if c.is_file()), None)
        resolved = Path(os.path.normpath(hit)).relative_to(root).as_posix() if hit else None
        found.append((name, resolved))
    return found


def forbidden(rule, written, resolved):
    target = resolved or written
    return next((prefix for prefix in rule if target.startswith(prefix)), None)


def check(root, program_sources=()):
    root = Path(root).resolve()
    files = list(code_files(root))
    graph = {path: includes(root, path) for path in files}
    problems = []

    for top in sorted({p.split("/")[0] for p in files if "/" in p}):
        if top not in LAYERS:
            problems.append(f"{top}/ has C++ code but no row in LAYERS (tests/project/layering.py): "
                            "say which includes it must not use")

    by_name = {}
    for path in files:
        if Path(path).suffix in CODE - SOURCES:
            by_name.setdefault(Path(path).name, []).append(path)
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1:
            problems.append(f"two headers named {name}: {', '.join(paths)}")

    # The program: its sources, and headers included only from the program.
    program = set(program_sources)
    includers = {}
    for path, found in graph.items():
        for _, resolved in found:
            if resolved:
                includers.setdefault(resolved, set()).add(path)
    grew = True
    while grew:
        grew = False
        for header, by in includers.items():
            if header not in program and Path(header).suffix not in SOURCES and by <= program:
                program.add(header)
                grew = True

    def rule_of(path):
        if path in program:
            return PROGRAM
        rows = [d for d in LAYERS if path.startswith(d + "/")]
        return LAYERS[max(rows, key=len)] if rows else None

    for path in files:
        rule = rule_of(path)
        if rule is None:
            continue
        for written, resolved in graph[path]:
            if forbidden(rule, written, resolved):
                problems.append(f"{path} includes {resolved or written}")
        if Path(path).suffix not in SOURCES:
            continue
        # Everything reached through the project's headers.
        seen, chain = set(), {}
        stack = [h for _, h in graph[path] if h]
        for h in stack:
            chain[h] = [h]
        while stack:
            header = stack.pop()
            if header in seen or header not in graph:
                continue
            seen.add(header)
            for written, resolved in graph[header]:
                via = chain[header]
                if forbidden(rule, written, resolved):
                    problems.append(f"{path} includes {resolved or written} through {' -> '.join(via)}")
                if resolved and resolved not in chain:
                    chain[resolved] = via + [resolved]
                    stack.append(resolved)
    return sorted(set(problems))


def main():
    args = sys.argv[1:]
    if any(a in ("-h", "--help") for a in args):
        print(__doc__.strip())
        return 0
    program = []
    if "--program" in args:
        at = args.index("--program")
        if at + 1 >= len(args):
            print("layering.py: --program needs a comma-separated list of files", file=sys.stderr)
            return 2
        program = [p for p in args[at + 1].split(",") if p]
        del args[at:at + 2]
    if len(args) != 1:
        print("layering.py: needs the source directory (try --help)", file=sys.stderr)
        return 2
    root = Path(args[0]).resolve()
    program = [Path(os.path.relpath(Path(root, p).resolve(), root)).as_posix() for p in program]
    missing = [p for p in program if not (root / p).is_file()]
    if missing:
        print(f"layering.py: no such program source: {', '.join(missing)}", file=sys.stderr)
        return 2
    problems = check(root, program)
    for problem in problems:
        print("FAIL:", problem)
    print(f"{len(problems)} includes point the wrong way" if problems else "every include points the right way")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

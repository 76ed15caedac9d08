#!/usr/bin/env python3
"""Plants wrong includes in a copy of the sources and expects layering.py
to report each one, and nothing on the copy as it is.

    layering_faults_test.py SOURCE_DIR [--program FILE,FILE...]
"""
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import layering  # noqa: E402

from check_run import report

# (file, line added, what the report must contain); an empty report text
# means the include is allowed.
PLANTS = [
    ("sim/world.cpp", '#include "render/scene.h"', "sim/world.cpp includes render/scene.h"),
    ("sim/world.cpp", "#include <GL/gl.h>", "sim/world.cpp includes GL/gl.h"),
    ("sim/tick.cpp", '#include "terrain/terrain.h"', "sim/tick.cpp includes terrain/terrain.h"),
    ("terrain/terrain.cpp", '#include "app/input.h"', "terrain/terrain.cpp includes app/input.h"),
    ("terrain/terrain.cpp", '#include "tools/common/replay_cli.h"',
     "terrain/terrain.cpp includes tools/common/replay_cli.h"),
    ("render/scene.cpp", "#include <GL/glut.h>", "render/scene.cpp includes GL/glut.h"),
    ("render/camera.cpp", '#include "app/frame_clock.h"', "render/camera.cpp includes app/frame_clock.h"),
    ("render/camera.cpp", '#include "../tools/images/png_io.h"',
     "render/camera.cpp includes tools/images/png_io.h"),
    ("render/texture.cpp", '#include "platform/egl/offscreen_context.h"',
     "render/texture.cpp includes platform/egl/offscreen_context.h"),
    ("app/input.cpp", "#include <GL/glut.h>", "app/input.cpp includes GL/glut.h"),
    ("app/input.cpp", '#include "platform/egl/offscreen_context.h"',
     "app/input.cpp includes platform/egl/offscreen_context.h"),
    ("app/scene_state.cpp", '#include "render/meshes.h"', "app/scene_state.cpp includes render/meshes.h"),
    ("app/main.cpp", '#include "tools/common/replay_cli.h"',
     "app/main.cpp includes tools/common/replay_cli.h"),
    # The program wires the window; only the window uses the toolkit.
    ("app/main.cpp", "#include <GL/glut.h>", "app/main.cpp includes GL/glut.h"),
    ("platform/window_setup.h", "#include <GL/glut.h>",
     "app/init_scene.cpp includes GL/glut.h through platform/window_setup.h"),
    ("platform/glut/window_glut.cpp", '#include "app/events.h"',
     "platform/glut/window_glut.cpp includes app/events.h"),
    ("platform/web/window_web.cpp", '#include "render/scene.h"',
     "platform/web/window_web.cpp includes render/scene.h"),
    ("platform/clock_posix.cpp", '#include "sim/world.h"', "platform/clock_posix.cpp includes sim/world.h"),
    # The format reads its scripts through the platform, so never the other way.
    ("platform/window.h", '#include "replay/script.h"', "platform/window.h includes replay/script.h"),
    ("platform/egl/offscreen_context.h", "#include <GL/freeglut.h>",
     "fuzz/texture_fuzzer.cpp includes GL/freeglut.h through platform/egl/offscreen_context.h"),
    # A header that only the renderer includes is still held to its own row.
    ("sim/vec3.h", "#include <GL/gl.h>", "sim/vec3.h includes GL/gl.h"),
    ("tests/sim/tick_test.cpp", "#include <GL/freeglut.h>", "tests/sim/tick_test.cpp includes GL/freeglut.h"),
    ("platform/terminal.h", "#include <GL/glut.h>",
     "tools/common/replay_cli.cpp includes GL/glut.h through platform/terminal.h"),
    # The tools' folders: the trace tool is built where there is no GL, and
    # the shared part and the pictures know nothing of the tools above them.
    ("tools/trace/trace_tool.cpp", '#include "render/scene.h"',
     "tools/trace/trace_tool.cpp includes render/scene.h"),
    ("tools/textures/texture_art.cpp", "#include <GL/gl.h>", "tools/textures/texture_art.cpp includes GL/gl.h"),
    ("tools/common/replay_cli.cpp", '#include "tools/trace/trace_tool.h"',
     "tools/common/replay_cli.cpp includes tools/trace/trace_tool.h"),
    ("tools/images/png_io.cpp", '#include "tools/render/video_formats.h"',
     "tools/images/png_io.cpp includes tools/render/video_formats.h"),
    # The screensaver's window knows the system, never the program; the
    # program's entry reaches it only through platform/saver.h.
    ("platform/win32/window_win32.cpp", '#include "app/events.h"',
     "platform/win32/window_win32.cpp includes app/events.h"),
    ("platform/win32/saver_win32.cpp", "#include <GL/glut.h>",
     "platform/win32/saver_win32.cpp includes GL/glut.h"),
    ("app/main_scr.cpp", '#include "platform/win32/saver_target.h"',
     "app/main_scr.cpp includes platform/win32/saver_target.h"),
    ("scratch/recorder.cpp", '#include "sim/world.h"', "scratch/ has C++ code but no row in LAYERS"),
    ("render/console.h", "#pragma once", "two headers named console.h: platform/console.h, render/console.h"),
    # Allowed: the program uses the renderer, its window the toolkit.
    ("app/main.cpp", '#include "render/materials.h"', ""),
    ("platform/glut/window_glut.cpp", "#include <GL/glut.h>", ""),
    ("platform/win32/window_win32.cpp", "#include <GL/gl.h>", ""),
    ("tools/common/replay_cli.cpp", '#include "app/input.h"', ""),
    ("tools/render/render_run.cpp", '#include "tools/images/image_diff.h"', ""),
]


def copy_code(source, target):
    for path in layering.code_files(source):
        (target / path).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(source / path, target / path)


def main():
    args = sys.argv[1:]
    if any(a in ("-h", "--help") for a in args):
        print(__doc__.strip())
        return 0
    program = []
    if "--program" in args:
        at = args.index("--program")
        program = args[at + 1].split(",") if at + 1 < len(args) else []
        del args[at:at + 2]
    if len(args) != 1 or not program:
        print("layering_faults_test.py: needs the source directory and --program (try --help)",
              file=sys.stderr)
        return 2
    source = Path(args[0]).resolve()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        copy_code(source, work)
        clean = layering.check(work, program)
        if clean:
            failures.append(f"the unchanged copy already fails: {clean[:3]}")
        for path, line, want in PLANTS:
            file = work / path
            before = file.read_text() if file.exists() else None
            file.parent.mkdir(parents=True, exist_ok=True)
            file.write_text((before or "") + line + "\n")
            said = layering.check(work, program)
            if want and not any(want in problem for problem in said):
                failures.append(f"{path} + {line}: not reported (want '{want}', got {said or 'nothing'})")
            if not want and said:
                failures.append(f"{path} + {line}: allowed, but reported as {said}")
            if before is None:
                file.unlink()
            else:
                file.write_text(before)
    return report(failures, f"all {len(PLANTS)} planted includes judged right")


if __name__ == "__main__":
    sys.exit(main())

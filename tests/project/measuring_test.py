#!/usr/bin/env python3
"""The web page's measuring counts what it says it counts, without a
browser:

- frames presented are the display compositor's draws and swaps in the GPU
  process between the two marks of the span: not the renderer's frames,
  not swaps outside the span; a trace without the marks or without a GPU
  process is refused;
- where a frame's time goes is each part's own event on its own thread
  within the span;
- the CPU time of Chromium's process tree includes its children's (a
  child process that spins is counted);
- a size that is not WIDTHxHEIGHT is refused with status 2, naming the
  option, by both measuring scripts.

    measuring_test.py SCRIPTS_DIR"""
import importlib.util
import os
import subprocess
import sys
import time
import unittest

if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
    print(__doc__.strip())
    sys.exit(0 if sys.argv[1:] in (["-h"], ["--help"]) else 2)
SCRIPTS = os.path.abspath(sys.argv.pop(1))


def load(name):
    found = importlib.util.spec_from_file_location(name.replace("-", "_").replace(".py", ""),
                                                  os.path.join(SCRIPTS, name))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


GPU, RENDERER = 20, 30


def trace(*events, marks=(100, 200), gpu=True):
    web = load("measure-web.py")
    names = [{"name": "process_name", "ph": "M", "pid": RENDERER, "args": {"name": "Renderer"}}]
    if gpu:
        names.append({"name": "process_name", "ph": "M", "pid": GPU,
                      "args": {"name": "GPU Process"}})
    mark_events = [{"name": name, "ph": "R", "pid": RENDERER, "ts": ts}
                   for name, ts in zip((web.START_MARK, web.END_MARK), marks) if ts is not None]
    return names + mark_events + [{"name": name, "ph": "X", "pid": pid, "ts": ts}
                                  for name, pid, ts in events]


class PresentedFrames(unittest.TestCase):
    def test_counts_swaps_of_the_gpu_process_within_the_span(self):
        web = load("measure-web.py")
        swap = "Display::DrawAndSwap"
        cases = [
            ("swaps inside", [(swap, GPU, 120), (swap, GPU, 150), (swap, GPU, 199)], 3),
            ("before and after the span", [(swap, GPU, 99), (swap, GPU, 150), (swap, GPU, 200)], 1),
            ("the renderer's own frame events", [("DrawFrame", RENDERER, 150),
                                                 ("PipelineReporter", RENDERER, 160),
                                                 (swap, RENDERER, 170), (swap, GPU, 180)], 1),
            ("other events of the GPU process", [("SoftwareRenderer::DoDrawQuad", GPU, 150)], 0),
        ]
        for name, events, expected in cases:
            with self.subTest(name):
                count, seconds = web.presented_frames(trace(*events))
                self.assertEqual(count, expected)
                self.assertAlmostEqual(seconds, 100e-6)

    def test_refuses_a_trace_it_cannot_read(self):
        web = load("measure-web.py")
        for name, events in [("no end mark", trace(marks=(100, None))),
                             ("no start mark", trace(marks=(None, 200))),
                             ("no GPU process", trace(gpu=False))]:
            with self.subTest(name), self.assertRaises(RuntimeError):
                web.presented_frames(events)


class FrameParts(unittest.TestCase):
    def test_each_part_is_its_own_threads_event_within_the_span(self):
        web = load("measure-web.py")
        names = [{"name": "thread_name", "ph": "M", "pid": RENDERER, "tid": 1,
                  "args": {"name": "CrRendererMain"}},
                 {"name": "thread_name", "ph": "M", "pid": RENDERER, "tid": 2,
                  "args": {"name": "Compositor"}},
                 {"name": "thread_name", "ph": "M", "pid": GPU, "tid": 3,
                  "args": {"name": "CrGpuMain"}}]
        timed = [  # name, pid, tid, start, duration (us)
            ("FireAnimationFrame", RENDERER, 1, 110, 6000),
            ("FireAnimationFrame", RENDERER, 1, 150, 8000),
            ("FireAnimationFrame", RENDERER, 1, 90, 99000),    # before the span
            ("FireAnimationFrame", RENDERER, 2, 120, 99000),   # another thread
            ("GLES2::ReadPixels", RENDERER, 1, 130, 30000),
            ("CommandBuffer::Flush", GPU, 3, 140, 20000),
            ("CommandBuffer::Flush", GPU, 3, 210, 99000),     # after the span
        ]
        events = trace() + names + [{"name": n, "ph": "X", "pid": pid, "tid": tid, "ts": ts,
                                     "dur": dur} for n, pid, tid, ts, dur in timed]
        parts = list(web.frame_parts(events, 2).values())
        self.assertEqual(parts, [7.0, 15.0, 10.0, 0.0])


class ProcessTreeCpu(unittest.TestCase):
    def test_a_spinning_child_is_counted(self):
        web = load("measure-web.py")
        before, _ = web.tree_cpu_seconds(os.getpid())
        child = subprocess.Popen([sys.executable, "-c",
                                  "import time\nend = time.process_time() + 0.6\n"
                                  "while time.process_time() < end: pass\ntime.sleep(30)"])
        try:
            time.sleep(0.1)
            deadline = time.monotonic() + 20
            while web.tree_cpu_seconds(child.pid)[0] < 0.5 and time.monotonic() < deadline:
                time.sleep(0.1)
            after, members = web.tree_cpu_seconds(os.getpid())
        finally:
            child.kill()
            child.wait()
        self.assertGreaterEqual(members, 2)
        self.assertGreaterEqual(after - before, 0.5)


class SizeOption(unittest.TestCase):
    def test_bad_sizes_are_refused(self):
        for script, more in (("measure-web.py", []), ("measure_program.py", ["--build", "/none"])):
            for size in ("640", "0x480", "640x", "axb", "640x480x2", "99999x480"):
                with self.subTest(script=script, size=size):
                    done = subprocess.run([sys.executable, os.path.join(SCRIPTS, script)] + more
                                          + ["--size", size],
                                          capture_output=True, text=True, timeout=60)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn("--size", done.stderr)
                    self.assertIn(size, done.stderr)


if __name__ == "__main__":
    unittest.main()

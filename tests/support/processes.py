"""Waiting for and stopping what a test started, for every harness alike."""

import os
import signal
import subprocess
import time


def wait_until(what, check, timeout, every=0.05):
    """Polls check() every `every` seconds until it returns something true,
    and returns that; raises TimeoutError naming what was awaited after
    `timeout` seconds. Each harness gives the wait its own things take."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError("gave up after %.0f s waiting for %s" % (timeout, what))
        time.sleep(every)


def stop_process(process, sig=signal.SIGTERM):
    """Asks a child to end with `sig`, kills it after 10 s, and reaps it."""
    if process.poll() is None:
        process.send_signal(sig)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def cpu_seconds(pid):
    """The user and system CPU time a process has used, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / float(os.sysconf("SC_CLK_TCK"))


def frame_count(path):
    """The frame counter's count (its file: 8 bytes, little-endian): 0 before
    the first frame."""
    try:
        with open(path, "rb") as f:
            data = f.read(8)
    except FileNotFoundError:
        return 0
    return int.from_bytes(data, "little") if len(data) == 8 else 0

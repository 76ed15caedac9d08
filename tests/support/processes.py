"""Waiting for and stopping what a test started, for every harness alike."""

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

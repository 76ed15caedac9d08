"""Stopping what a test started, for every harness alike."""

import signal
import subprocess


def stop_process(process, sig=signal.SIGTERM):
    """Asks a child to end with `sig`, kills it after 10 s, and reaps it."""
    if process.poll() is None:
        process.send_signal(sig)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

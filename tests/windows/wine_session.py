#!/usr/bin/env python3
"""Starts and stops the Wine session the Windows tests run in: a private
Xvfb for Wine's desktop process and a keeper program that holds the session
open (wine_session_keeper.cpp).

    wine_session.py start STATE_DIR LAUNCHER KEEPER WINESERVER
    wine_session.py stop STATE_DIR WINESERVER

start first waits for a session still ending (a program run just before,
without a display, leaves Wine's desktop up for a moment, and programs
started then would join that display-less desktop), then leaves both
running and notes their process ids in STATE_DIR; stop ends exactly those
two and waits until Wine's server has gone (WINEPREFIX names the prefix)."""

import json
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

import harness  # noqa: E402


def state_path(state_dir):
    return os.path.join(state_dir, "wine-session.json")


def end(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(100):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.05)
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def start(state_dir, launcher, keeper, wineserver):
    os.makedirs(state_dir, exist_ok=True)
    if os.path.exists(state_path(state_dir)):
        stop_session(state_dir, None)
    subprocess.run([wineserver, "-w"], timeout=120)
    server = harness.XServer()
    ready = os.path.join(state_dir, "keeper-stdout.txt")
    with open(ready, "wb") as out, open(os.path.join(state_dir, "keeper-stderr.txt"), "wb") as err:
        # Its own session: the test runner waits for none of it.
        keeper_process = subprocess.Popen([launcher, keeper], env=server.env(), stdin=subprocess.DEVNULL,
                                          stdout=out, stderr=err, start_new_session=True)
    with open(state_path(state_dir), "w") as f:
        json.dump({"xvfb": server.process.pid, "keeper": keeper_process.pid}, f)

    def is_ready():
        if keeper_process.poll() is not None:
            raise RuntimeError("the session keeper ended with status %s" % keeper_process.returncode)
        with open(ready, "rb") as f:
            return f.read().startswith(b"ready")
    harness.wait_until("Wine's desktop", is_ready, timeout=120)
    print("Wine session on display %s (keeper %d, Xvfb %d)"
          % (server.display, keeper_process.pid, server.process.pid))


def stop_session(state_dir, wineserver):
    try:
        with open(state_path(state_dir)) as f:
            state = json.load(f)
    except FileNotFoundError:
        return
    end(state["keeper"])
    end(state["xvfb"])
    os.remove(state_path(state_dir))
    if wineserver:
        # The desktop process and Wine's server end on their own once the
        # last program has gone.
        subprocess.run([wineserver, "-w"], timeout=120)


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "start":
        start(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "stop":
        stop_session(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

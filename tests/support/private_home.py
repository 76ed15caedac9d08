"""A private home for what the tests start: HOME, the XDG folders and
TMPDIR in a scratch folder inside the build, for this process and every
program it starts (Chromium, Wine, Xvfb and the program, the packaging
tools), removed when the process ends. Browsers, Wine and Mesa write
profiles, menus, desktop files and caches into the user's home and /tmp;
a test run leaves both as it found them.

    import private_home
    private_home.isolate()   # once, before starting anything; again: no-op

The folder goes under THALASSOR_TEST_SCRATCH when set, else under the
working folder (ctest runs each test in its build folder). Under Wine
(WINEPREFIX or THALASSOR_LAUNCHER set) TMPDIR is left as it is: Wine
finds its session's server through it. Where that is
too deep for the sockets programs put in TMPDIR, TMPDIR is a private
folder in the temporary folder given instead, removed the same way."""

import atexit
import os
import shutil
import tempfile

_active = []
# The temporary folder this process was given, before isolate().
_system_tmp = tempfile.gettempdir()
# Chromium puts a socket in TMPDIR; a socket's path holds at most 107
# bytes, and Chromium's own part of it takes about 50.
LONGEST_TMPDIR = 56

# What each variable names inside the private folder.
FOLDERS = {"HOME": "home", "XDG_CONFIG_HOME": "home/.config", "XDG_CACHE_HOME": "home/.cache",
           "XDG_DATA_HOME": "home/.local/share", "XDG_STATE_HOME": "home/.local/state",
           "XDG_RUNTIME_DIR": "runtime", "TMPDIR": "tmp"}


def isolate(root=None):
    """Points HOME, the XDG folders and TMPDIR of this process at a fresh
    folder under root; returns that folder."""
    if _active:
        return _active[0]
    root = root or os.environ.get("THALASSOR_TEST_SCRATCH") or os.getcwd()
    os.makedirs(root, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="private-home-", dir=root)
    # Reachable by the ordinary user a test runs a program as when it runs
    # as root (a daemon that refuses root, an uninstall without the rights),
    # as the build folder around it is.
    os.chmod(folder, 0o755)
    # Wine finds its session's server through TMPDIR: every process of the
    # session (its keeper, each test's programs) must see the same one.
    wine = bool(os.environ.get("WINEPREFIX") or os.environ.get("THALASSOR_LAUNCHER"))
    for name, relative in FOLDERS.items():
        if name == "TMPDIR" and wine:
            continue
        path = os.path.join(folder, relative)
        os.makedirs(path, exist_ok=True)
        os.environ[name] = path
    os.chmod(os.environ["XDG_RUNTIME_DIR"], 0o700)
    extra = None
    if not wine and len(os.environ["TMPDIR"]) > LONGEST_TMPDIR:
        # Too deep for a socket: a private folder in the given temporary
        # folder instead, removed with the rest.
        extra = tempfile.mkdtemp(prefix="thalassor-", dir=_system_tmp)
        os.environ["TMPDIR"] = extra
    if not wine:
        # Open to every user, with the sticky bit, as /tmp is: what a test
        # makes there for another user stays within that user's reach.
        os.chmod(os.environ["TMPDIR"], 0o1777)
    # Where a program would look past XDG_DATA_HOME for menus and desktop
    # files: the system's, never the user's.
    os.environ.setdefault("XDG_DATA_DIRS", "/usr/local/share:/usr/share")
    os.environ.setdefault("XDG_CONFIG_DIRS", "/etc/xdg")
    tempfile.tempdir = None  # tempfile read TMPDIR once already
    _active.append(folder)
    atexit.register(_remove, [folder, extra])
    return folder


def system_tmp():
    """The temporary folder this process was given, before isolate()."""
    return _system_tmp


def _remove(folders):
    for folder in folders:
        if folder:
            shutil.rmtree(folder, ignore_errors=True)

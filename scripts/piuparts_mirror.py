#!/usr/bin/env python3
"""Prints piuparts options, one a line, that build its chroot from the
archive the machine itself installs from: the release (--distribution), the
deb entry that holds the release's own suite (--mirror, with its components,
and --keyring when the entry names a keyring file), and every other suite of
that release in the machine's deb entries, such as the updates and the
security suites (--extra-repo), so the chroot offers the same package
versions the packages were built against. Nothing is invented: addresses,
suites and components are copied from the machine's apt lists.

Usage: piuparts_mirror.py RELEASE SOURCES_LIST SOURCE_PARTS_DIR

RELEASE is the machine's code name (VERSION_CODENAME in /etc/os-release).
Exit status 0 with the options on standard output; 1 with a message when
no deb entry holds the release's suite."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from apt_source_entries import machine_entries  # noqa: E402


def of_release(suite, release):
    return suite == release or suite.startswith(release + "-")


def options(entries, release):
    mirror, extra = None, []
    for entry in entries:
        if "deb" not in entry.get("Types", "").split():
            continue
        components = " ".join(entry.get("Components", "main").split())
        for uri in entry.get("URIs", "").split():
            for suite in entry.get("Suites", "").split():
                if not of_release(suite, release):
                    continue
                if suite == release and mirror is None:
                    mirror = ["--mirror=%s %s" % (uri, components)]
                    keyring = entry.get("Signed-By", "").strip()
                    if keyring.startswith("/") and "\n" not in keyring:
                        mirror.append("--keyring=" + keyring)
                else:
                    line = "--extra-repo=deb %s %s %s" % (uri, suite, components)
                    if line not in extra:
                        extra.append(line)
    if mirror is None:
        return None
    return ["--distribution=" + release] + mirror + extra


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    release, sources_list, parts_dir = sys.argv[1:]
    found = options(machine_entries(sources_list, parts_dir), release)
    if not found:
        sys.exit("piuparts_mirror.py: no deb entry for the suite %s in %s or %s" %
                 (release, sources_list, parts_dir))
    print("\n".join(found))


if __name__ == "__main__":
    main()

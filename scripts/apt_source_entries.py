#!/usr/bin/env python3
"""Prints deb-src entries (deb822 format) that mirror the machine's own deb
entries for one archive, so that apt can fetch source packages from the
archive it already installs binaries from. Nothing is invented: every field
is copied from the machine's apt lists, only the type changes.

Usage: apt_source_entries.py ARCHIVE_URI SOURCES_LIST SOURCE_PARTS_DIR

ARCHIVE_URI is the archive's base address as apt reports it (for example the
part of a package's download address before /pool/). Exit status 0 with the
entries on standard output; 1 with a message when the lists hold no deb
entry for that archive."""

import os
import sys


def one_line_entries(text):
    """deb and deb-src lines of a sources.list file, as dicts of deb822
    fields."""
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        kind, words = words[0], words[1:]
        options = {}
        if words and words[0].startswith("["):
            # [ key=value key=value ]: the options may be spread over words.
            joined = []
            while words:
                word = words.pop(0)
                joined.append(word)
                if word.endswith("]"):
                    break
            for option in " ".join(joined).strip("[] ").split():
                if "=" in option:
                    key, value = option.split("=", 1)
                    options[key] = value
        if len(words) < 2:
            continue
        entry = {"Types": kind, "URIs": words[0], "Suites": words[1]}
        if len(words) > 2:
            entry["Components"] = " ".join(words[2:])
        names = {"signed-by": "Signed-By", "trusted": "Trusted", "lang": "Languages",
                 "target": "Targets", "pdiffs": "PDiffs", "by-hash": "By-Hash"}
        for key, value in options.items():
            if key in names:
                entry[names[key]] = value.replace(",", " ")
        yield entry


def deb822_entries(text):
    """Stanzas of a .sources file, as dicts of fields (continuation lines
    kept, comments dropped)."""
    stanza, last = {}, None
    for raw in text.splitlines() + [""]:
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if stanza:
                yield stanza
            stanza, last = {}, None
        elif raw[0] in " \t" and last:
            stanza[last] += "\n" + raw
        elif ":" in raw:
            key, value = raw.split(":", 1)
            last = key.strip()
            stanza[last] = value.strip()


def machine_entries(sources_list, parts_dir):
    """Every entry apt reads: the main list, then the parts directory's
    .list and .sources files in name order (other names apt ignores too)."""
    files = [sources_list] if os.path.isfile(sources_list) else []
    if os.path.isdir(parts_dir):
        files += [os.path.join(parts_dir, name) for name in sorted(os.listdir(parts_dir))
                  if name.endswith((".list", ".sources"))]
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        parse = deb822_entries if path.endswith(".sources") else one_line_entries
        for entry in parse(text):
            if entry.get("Enabled", "yes").lower() != "no":
                yield entry


def same_archive(a, b):
    return a.rstrip("/") == b.rstrip("/")


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    archive, sources_list, parts_dir = sys.argv[1:]
    out = []
    for entry in machine_entries(sources_list, parts_dir):
        if "deb" not in entry.get("Types", "").split():
            continue
        uris = [u for u in entry.get("URIs", "").split() if same_archive(u, archive)]
        if not uris:
            continue
        copy = {k: v for k, v in entry.items() if k not in ("Types", "URIs", "Architectures")}
        lines = ["Types: deb-src", "URIs: " + " ".join(uris)]
        lines += ["%s: %s" % (k, v) for k, v in copy.items()]
        out.append("\n".join(lines))
    if not out:
        sys.exit("apt_source_entries.py: no deb entry for %s in %s or %s" %
                 (archive, sources_list, parts_dir))
    print("\n\n".join(out))


if __name__ == "__main__":
    main()

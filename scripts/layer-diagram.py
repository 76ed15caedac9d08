#!/usr/bin/env python3
"""Draws the project's libraries and programs as layers, from the links
CMake knows, into SVG pictures, so the pictures in docs/architecture.md
cannot drift from the build.

    layer-diagram.py [--write | --check] [--build NAME] [--scratch DIR] [--out FILE]

For each build, the default one (gl: OpenGL 1.1 and the system's GLU) and
es2 (the drawing over the project's GL 1.1 layer and GLU), it configures the
sources afresh in a scratch folder (DIR/NAME, DIR default a temporary one;
without tests and benchmarks) and asks CMake's file API for the targets.
The targets drawn are the ones defined in the source folders that make up
the project (not tests/, bench/ or fuzz/); an arrow goes from a target to
each project target it links, leaving out the ones a longer path already
implies. A target's row is the length of its longest path down to a target
that links none of ours.

--write (the default) writes each build's picture (docs/architecture.svg,
docs/architecture-es2.svg); --check fails, naming what differs, when one is
not what the build draws today. --build NAME draws only that build; --out
FILE, with --build, writes or checks FILE instead.
"""
import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LEFT_OUT = ("tests", "bench", "fuzz")
QUERY = "codemodel-v2"
# Each build drawn: its configure options and its picture.
BUILDS = {
    "gl": ([], ROOT / "docs" / "architecture.svg"),
    "es2": (["-DTHALASSOR_GL=ES2"], ROOT / "docs" / "architecture-es2.svg"),
}
BOX_W, BOX_H, GAP_X, GAP_Y, MARGIN = 170, 40, 18, 56, 16
WAY_W = 6  # the room an arrow passing through a row takes


def usage(message=None):
    if message:
        print("layer-diagram.py: " + message + " (try --help)", file=sys.stderr)
        sys.exit(2)
    print(__doc__.strip())
    sys.exit(0)


def codemodel(build, options):
    """(name, folder, [dependency names]) for every target, as CMake's file
    API reports them for a fresh configure of the sources in build."""
    query = build / ".cmake" / "api" / "v1" / "query" / QUERY
    query.parent.mkdir(parents=True, exist_ok=True)
    query.touch()
    done = subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build),
                           "-DTHALASSOR_BUILD_TESTS=OFF", "-DTHALASSOR_BUILD_BENCHMARKS=OFF",
                           "-DTHALASSOR_ICONS=OFF", "-DTHALASSOR_MANPAGES=OFF"] + options,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit("layer-diagram.py: cmake could not configure the sources in %s:\n%s"
                 % (build, done.stderr))
    reply = build / ".cmake" / "api" / "v1" / "reply"
    indexes = sorted(reply.glob("index-*.json"))
    if not indexes:
        sys.exit("layer-diagram.py: CMake wrote no file API report into %s" % build)
    index = indexes[-1]
    model_file = next(o["jsonFile"] for o in json.loads(index.read_text())["objects"]
                      if o["kind"] == "codemodel")
    model = json.loads((reply / model_file).read_text())
    config = model["configurations"][0]
    targets = {}
    for entry in config["targets"]:
        target = json.loads((reply / entry["jsonFile"]).read_text())
        targets[entry["id"]] = target
    out = []
    for target in targets.values():
        if target["type"] not in ("EXECUTABLE", "STATIC_LIBRARY", "SHARED_LIBRARY"):
            continue
        folder = target["paths"]["source"]
        deps = [targets[d["id"]]["name"] for d in target.get("dependencies", [])
                if d["id"] in targets]
        out.append((target["name"], folder, deps))
    return out


def project_graph(build, options):
    model = codemodel(build, options)
    nodes = {name: folder for name, folder, _ in model
             if folder != "." and folder.split("/")[0] not in LEFT_OUT}
    edges = {name: set() for name in nodes}
    for name, _, deps in model:
        if name in nodes:
            edges[name] = {d for d in deps if d in nodes and d != name}
    return nodes, edges


def reduced(edges):
    """The arrows that no longer path implies."""
    def reach(start):
        seen, todo = set(), list(edges[start])
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo.extend(edges[n])
        return seen
    out = {}
    for a, targets in edges.items():
        out[a] = {b for b in targets if not any(b in reach(c) for c in targets if c != b)}
    return out


def rows(edges):
    depth = {}

    def down(n):
        if n not in depth:
            depth[n] = 0  # a cycle would end here; the layering test finds those
            depth[n] = 1 + max((down(d) for d in edges[n]), default=-1)
        return depth[n]
    for n in edges:
        down(n)
    return depth


def svg(nodes, edges):
    depth = rows(edges)
    top = max(depth.values(), default=0)
    # An arrow that spans several rows runs through a waypoint in each row
    # between, placed like a narrow box, so that it passes between boxes.
    layers, chains, linked = {}, {}, {n: set() for n in nodes}
    for name in sorted(nodes, key=lambda n: (nodes[n], n)):
        layers.setdefault(depth[name], []).append(name)
    for level in range(top + 1):
        layers.setdefault(level, [])
    for a in sorted(edges):
        for b in sorted(edges[a]):
            chain = [a] + [(a, b, level) for level in range(depth[a] - 1, depth[b], -1)] + [b]
            chains[(a, b)] = chain
            for way in chain[1:-1]:
                layers[way[2]].append(way)
                linked[way] = set()
            for u, v in zip(chain, chain[1:]):
                linked[u].add(v)
                linked[v].add(u)
    level_of = lambda n: n[2] if isinstance(n, tuple) else depth[n]
    key = lambda n: (nodes[n[0]], n[0], n[1]) if isinstance(n, tuple) else (nodes[n], n)
    # A few sweeps that place each box under or over the mean place of what
    # it is linked with, so fewer arrows cross: down, then up.
    for sweep in range(12):
        order = range(top, -1, -1) if sweep % 2 == 0 else range(top + 1)
        for level in order:
            place = {}
            for names in layers.values():
                for i, n in enumerate(names):
                    place[n] = (i + 0.5) / len(names)

            def mean(n):
                near = [place[m] for m in linked[n]]
                return sum(near) / len(near) if near else 0.5
            layers[level].sort(key=lambda n: (mean(n), key(n)))
    size = lambda n: WAY_W if isinstance(n, tuple) else BOX_W
    row_w = lambda names: sum(size(n) for n in names) + GAP_X * max(0, len(names) - 1)
    width = max(row_w(v) for v in layers.values()) + 2 * MARGIN
    height = (top + 1) * (BOX_H + GAP_Y) - GAP_Y + 2 * MARGIN
    where = {}
    for level, names in layers.items():
        x = (width - row_w(names)) / 2
        y = MARGIN + (top - level) * (BOX_H + GAP_Y)
        for n in names:
            where[n] = (x + size(n) / 2, y)
            x += size(n) + GAP_X
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
             'font-family="sans-serif" font-size="12">' % (width, height),
             '<defs><marker id="head" markerWidth="8" markerHeight="8" refX="7" refY="4" '
             'orient="auto"><path d="M0,0 L8,4 L0,8 z" fill="#555"/></marker></defs>',
             '<rect width="100%" height="100%" fill="white"/>']
    for (a, b), chain in sorted(chains.items()):
        points = ["%.0f,%.0f" % (where[a][0], where[a][1] + BOX_H)]
        for way in chain[1:-1]:
            x, y = where[way]
            points += ["%.0f,%.0f" % (x, y), "%.0f,%.0f" % (x, y + BOX_H)]
        points.append("%.0f,%.0f" % (where[b][0], where[b][1]))
        lines.append('<polyline points="%s" fill="none" stroke="#555" '
                     'marker-end="url(#head)"/>' % " ".join(points))
    for name in sorted(nodes):
        x, y = where[name]
        program = not name.startswith("thalassor_")
        lines.append('<rect x="%.0f" y="%.0f" width="%d" height="%d" rx="6" fill="%s" '
                     'stroke="#333"/>' % (x - BOX_W / 2, y, BOX_W, BOX_H,
                                          "#dde8f5" if program else "#f2f2e6"))
        lines.append('<text x="%.0f" y="%.0f" text-anchor="middle">%s</text>' % (x, y + 17, name))
        lines.append('<text x="%.0f" y="%.0f" text-anchor="middle" fill="#666">%s/</text>'
                     % (x, y + 32, nodes[name]))
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def draw(name, out, mode, scratch):
    options = BUILDS[name][0]
    if scratch is None:
        with tempfile.TemporaryDirectory(prefix="thalassor-layers-") as folder:
            nodes, edges = project_graph(Path(folder), options)
    else:
        nodes, edges = project_graph(scratch / name, options)
    picture = svg(nodes, reduced(edges))
    if mode == "--write":
        out.write_text(picture)
        return 0
    kept = out.read_text() if out.is_file() else ""
    if kept != picture:
        print("%s is not what the %s build draws today; run scripts/layer-diagram.py" %
              (os.path.relpath(out, ROOT), name), file=sys.stderr)
        return 1
    print("%s: %d targets, %d arrows, as the %s build draws them" % (
        os.path.relpath(out, ROOT), len(nodes), sum(len(v) for v in reduced(edges).values()),
        name))
    return 0


def main(argv):
    mode, out, scratch, builds = "--write", None, None, list(BUILDS)
    rest = list(argv)
    while rest:
        arg = rest.pop(0)
        if arg in ("-h", "--help"):
            usage()
        elif arg in ("--write", "--check"):
            mode = arg
        elif arg == "--out" and rest:
            out = Path(rest.pop(0))
        elif arg == "--scratch" and rest:
            scratch = Path(rest.pop(0))
        elif arg == "--build" and rest:
            builds = [rest.pop(0)]
            if builds[0] not in BUILDS:
                usage("--build takes %s, not '%s'" % (" or ".join(BUILDS), builds[0]))
        else:
            usage("unknown argument '%s'" % arg)
    if out is not None and len(builds) != 1:
        usage("--out goes with --build")
    status = 0
    for name in builds:
        status |= draw(name, out or BUILDS[name][1], mode, scratch)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

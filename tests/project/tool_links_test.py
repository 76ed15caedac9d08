#!/usr/bin/env python3
"""The tools that need little link little: each program in the table below
reaches, through the links CMake knows, none of the libraries it names.

    tool_links_test.py SOURCE_DIR SCRATCH_DIR

The links come from CMake's file API for a fresh configure of the sources
in SCRATCH_DIR, as scripts/layer-diagram.py reads them.
"""
import runpy
import sys
from pathlib import Path

from check_run import arguments, report

# (program, libraries it must not reach, why)
LIMITS = [
    ("thalassor-compare", ["thalassor_sim", "thalassor_replay", "thalassor_app", "thalassor_tools"],
     "it compares two pictures and reads a number"),
    ("thalassor-textures", ["thalassor_sim", "thalassor_replay", "thalassor_app", "thalassor_tools"],
     "it paints the texture files"),
]


class _Namespace:
    def __init__(self, names):
        self.__dict__.update(names)


def layer_diagram(source):
    """scripts/layer-diagram.py's functions (its name is no module name)."""
    return _Namespace(runpy.run_path(str(source / "scripts" / "layer-diagram.py"),
                                     run_name="layer_diagram"))


def reached(edges, start):
    seen, todo = set(), list(edges.get(start, ()))
    while todo:
        name = todo.pop()
        if name not in seen:
            seen.add(name)
            todo.extend(edges.get(name, ()))
    return seen


def main():
    args = arguments(__doc__, "tool_links_test.py: needs the source and scratch folders",
                     lambda a: len(a) == 2)
    if isinstance(args, int):
        return args
    source, scratch = Path(args[0]).resolve(), Path(args[1])
    diagram = layer_diagram(source)
    nodes, edges = diagram.project_graph(scratch, diagram.BUILDS["gl"][0])
    failures = []
    for program, forbidden, why in LIMITS:
        if program not in nodes:
            failures.append(f"{program}: no such program in the build")
            continue
        wrong = sorted(reached(edges, program) & set(forbidden))
        if wrong:
            failures.append(f"{program} links {', '.join(wrong)}, though {why}")
    return report(failures, f"{len(LIMITS)} programs link only what they use")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the floors of lib/ on its sources.

The library areas stand in the downhill order of LATTICORE_AREAS in the root
CMakeLists.txt: an area includes only areas before it (tests aside). The
console messages and the GUI layer stand above every area, and no area
includes them.

    tools/check_library_floors.py [source root]
"""
import os
import re
import sys

from check_korvel_floors import first, includes

HERE = os.path.dirname(os.path.abspath(__file__))
ABOVE = ("messages_console", "ui")


def area_order(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"set\(LATTICORE_AREAS([^)]*)\)", f.read())
    if not m:
        raise SystemExit("CMakeLists.txt: no set(LATTICORE_AREAS ...)")
    return m.group(1).split()


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(HERE, "..")
    lib = os.path.join(root, "lib")
    order = area_order(root)
    floor = {a: n for n, a in enumerate(order)}
    folders = {d for d in os.listdir(lib) if os.path.isdir(os.path.join(lib, d))}
    errors = [f"lib/{d}: a folder that is neither in LATTICORE_AREAS nor above them"
              for d in sorted(folders - floor.keys() - set(ABOVE))]
    found = includes(lib, folders, "lib")
    for (a, b), where in sorted(found.items()):
        if a in floor and b in ABOVE:
            errors.append(f"lib/{a} includes {b}/, which stands above every area: {first(where)}")
        elif a in floor and b in floor and floor[b] > floor[a]:
            errors.append(f"lib/{a} includes lib/{b}, an area above it: {first(where)}")
    for e in errors:
        print(e)
    print(f"library floors: {len(found)} area includes, {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Checks the floors of korvel/ on its sources.

Counts the '#include "<folder>/...' lines between korvel's folders (tests
and benchmarks aside) and fails when a file of state/ includes another
korvel folder, a task folder includes run/, a shell or a task folder of a
higher floor, a folder is not placed in tools/korvel_floors.txt, or two task
folders include each other without being one of its listed pairs (at most
five, each with a reason). A program outside korvel/ that a "facade" line
names includes of korvel/ its facade header alone; its tests may add
korvel's test helpers (headers in a tests/ folder) and the headers of the
"test-reach" lines.

    tools/check_korvel_floors.py [korvel folder] [floors file]
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
QUOTED_INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
MAX_PAIRS = 5


def read_floors(path):
    kinds, floor, pairs, errors = {}, {}, {}, []
    facades, test_reach = {}, set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            where = f"{path}:{number}"
            if words[0] == "task" and len(words) >= 2:
                for d in words[1:]:
                    kinds[d], floor[d] = "task", len(set(floor.values()))
            elif words[0] in ("state", "run", "shell") and len(words) == 2:
                kinds[words[1]] = words[0]
            elif words[0] == "pair" and len(words) >= 4:
                pairs[frozenset(words[1:3])] = " ".join(words[3:])
            elif words[0] == "pair":
                errors.append(f"{where}: a pair needs two folders and its reason")
            elif words[0] == "facade" and len(words) >= 3:
                for program in words[2:]:
                    facades[program] = words[1]
            elif words[0] == "test-reach" and len(words) >= 2:
                test_reach.update(words[1:])
            else:
                errors.append(f"{where}: unreadable line")
    if len(pairs) > MAX_PAIRS:
        errors.append(f"{path}: {len(pairs)} two-way pairs listed, at most {MAX_PAIRS}")
    return kinds, floor, pairs, errors, facades, test_reach


def include_lines(folder, skip_tests):
    """(folder of the file, file, line number, header) of every quoted include
    of the sources under `folder`, in a fixed order."""
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames[:] = sorted(d for d in dirnames if not (skip_tests and d == "tests"))
        for name in sorted(filenames):
            if not name.endswith((".hpp", ".cpp", ".h")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = QUOTED_INCLUDE.match(line)
                    if m:
                        yield dirpath, path, number, m.group(1)


def facade_errors(top, korvel, facades, test_reach):
    """The includes of korvel/ headers past a program's facade."""
    errors = []
    for program, facade in sorted(facades.items()):
        if not os.path.isfile(os.path.join(korvel, facade)):
            errors.append(f"the facade {facade} of {program}/ is no header of korvel/")
        folder = os.path.join(top, program)
        if not os.path.isdir(folder):
            errors.append(f"{program}/: a program with a facade that is no folder")
            continue
        for dirpath, path, number, header in include_lines(folder, skip_tests=False):
            in_tests = os.sep + "tests" in os.sep + os.path.relpath(dirpath, top)
            lib_header = os.path.isfile(os.path.join(top, "lib", header))
            if lib_header or not os.path.isfile(os.path.join(korvel, header)) or header == facade:
                continue
            if in_tests and ("/tests/" in header or header in test_reach):
                continue
            rel = os.path.relpath(path, top)
            errors.append(f"{rel}:{number} includes {header} of korvel/ past its facade {facade}")
    return errors


def includes(korvel, folders, label="korvel"):
    """(from folder, to folder) -> the lines that include across them."""
    found = {}
    for top in sorted(folders):
        for _, path, number, header in include_lines(os.path.join(korvel, top), skip_tests=True):
            first = header.split("/", 1)[0]
            if "/" in header and first in folders and first != top:
                rel = os.path.relpath(path, korvel)
                found.setdefault((top, first), []).append(f"{label}/{rel}:{number}")
    return found


def first(where):
    return where[0] + (f" (and {len(where) - 1} more)" if len(where) > 1 else "")


def main(argv):
    korvel = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "korvel")
    floors = argv[2] if len(argv) > 2 else os.path.join(HERE, "korvel_floors.txt")
    kinds, floor, pairs, errors, facades, test_reach = read_floors(floors)
    folders = {d for d in os.listdir(korvel) if os.path.isdir(os.path.join(korvel, d)) and d != "bench"}
    for d in sorted(folders - kinds.keys()):
        errors.append(f"korvel/{d}: a folder that {floors} does not place on a floor")
    found = includes(korvel, folders)
    for (a, b), where in sorted(found.items()):
        ka, kb = kinds.get(a), kinds.get(b)
        if ka == "state":
            errors.append(f"state/ includes {b}/: {first(where)}")
        elif ka == "task" and kb in ("run", "shell"):
            errors.append(f"task folder {a}/ includes {b}/: {first(where)}")
        elif ka == "run" and kb == "shell":
            errors.append(f"run/ includes the shell {b}/: {first(where)}")
        elif ka == "task" and kb == "task" and (b, a) in found and frozenset((a, b)) not in pairs:
            if a < b:
                errors.append(f"{a}/ and {b}/ include each other: {where[0]}, {found[(b, a)][0]}; "
                              f"move the shared type to state/ or list the pair with its reason")
        elif ka == "task" and kb == "task" and floor[b] > floor[a] and frozenset((a, b)) not in pairs:
            errors.append(f"task folder {a}/ includes {b}/ of a higher floor: {first(where)}")
    errors += facade_errors(os.path.join(korvel, ".."), korvel, facades, test_reach)
    for pair in sorted(pairs, key=sorted):
        a, b = sorted(pair)
        if (a, b) not in found or (b, a) not in found:
            print(f"note: the listed pair {a} {b} no longer includes both ways; it can leave {floors}")
    for e in errors:
        print(e)
    print(f"korvel floors: {len(found)} folder includes, {len(pairs)} listed two-way pairs, "
          f"{len(facades)} programs behind a facade, {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

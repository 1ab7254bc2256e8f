#!/usr/bin/env python3
"""Checks what docs/ARCHITECTURE.md says against the tree.

  - its size: under 60 KB, a map that reads in a quarter of an hour;
  - the library tables (| area | target | links | owns |): every area of
    LATTICORE_AREAS in its order, then messages_console and ui, each with
    its target and the targets its CMakeLists.txt links, and no other;
  - the programs table (| folder | links | state | owns |): every program
    folder the root CMakeLists.txt adds (korvel and crossings apart), with
    the DEPENDS of its latticore_add_program and a state object that a
    header of the folder defines;
  - who links messages_console: the targets its row names after "linked
    by" are those whose CMake files link it;
  - the floors table (| floor | folders |): the floors of
    tools/korvel_floors.txt, task floors in their order, and its facade;
  - every quoted path (in backticks, with a slash or a file extension)
    exists, and every quoted name (LTCX_Threads::Threads_For, Run_Files)
    is a word of the sources;
  - the rules it states that the sources can show: only a program's main
    ends the program (no exit or abort elsewhere; the Qt kit alone ends a
    process that Qt itself would abort or that its test script fails);
    every table `*_data.cpp` names the committed script that made it or
    says it was transcribed and names the tests that check it; every
    program's main calls its entry, a routine `..._MAIN` or `..._Main`,
    which takes the kit first in a window program; the profile codes' rows
    name their parameters' slots, and every code has its case in
    PROFILE_VALUE.

    tools/check_architecture_map.py [source root]
    tools/check_architecture_map.py --keywords [source root]

With --keywords it checks the map's programs whose input is keyword lines
instead: each has its table of keywords (`keywords.hpp`), gives it to its
command line (so that it answers --keywords) and shows a list on its page.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_BYTES = 60 * 1024
SOURCE_EXT = (".hpp", ".cpp", ".h", ".inc", ".py", ".sh", ".cmake", ".txt", ".md")


def table_rows(text, header):
    """The rows (lists of cells) of every table whose header is `header`."""
    rows, lines = [], text.splitlines()
    for i, line in enumerate(lines):
        if [c.strip() for c in line.strip().strip("|").split("|")] != header:
            continue
        for row in lines[i + 2:]:
            if not row.startswith("|"):
                break
            rows.append([c.strip() for c in row.strip().strip("|").split("|")])
    return rows


def quoted(cell):
    return re.findall(r"`([^`]+)`", cell)


def cmake_calls(path, command):
    """The argument lists of every call of `command` in a CMake file."""
    try:
        text = open(path, encoding="utf-8").read()
    except OSError:
        return []
    text = re.sub(r"#[^\n]*", "", text)
    return [m.group(1).split() for m in re.finditer(r"\b" + command + r"\s*\(([^)]*)\)", text)]


def depends(args):
    if "DEPENDS" not in args:
        return []
    return args[args.index("DEPENDS") + 1:]


def public_links(path, target):
    links = []
    for args in cmake_calls(path, "target_link_libraries"):
        if args and args[0] == target and len(args) > 2 and args[1] == "PUBLIC":
            links += [a for a in args[2:] if not a.startswith("OpenMP::")]
    return links


def source_words(root):
    words = set()
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build") and d != "corpus"]
        for name in files:
            if name.endswith(SOURCE_EXT) and name != "ARCHITECTURE.md":
                try:
                    words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", open(os.path.join(top, name), encoding="utf-8",
                                                                              errors="replace").read()))
                except OSError:
                    pass
    return words


def tree_paths(root):
    """Every file and folder of the tree, relative to the root."""
    paths = set()
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".git") and not d.startswith("build")]
        rel = os.path.relpath(top, root)
        for name in dirs + files:
            paths.add(os.path.normpath(os.path.join(rel, name)))
    return paths


def defines_type(folder, name):
    for top, dirs, files in os.walk(folder):
        dirs[:] = [d for d in dirs if d != "tests"]
        for f in files:
            if f.endswith((".hpp", ".h")):
                text = open(os.path.join(top, f), encoding="utf-8", errors="replace").read()
                if re.search(r"\b(struct|class)\s+" + re.escape(name) + r"\b(?!;)", text):
                    return True
    return False


def sources(root, top, skip_tests=True):
    """(relative path, text) of the C++ sources under root/top."""
    for dirpath, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build") and
                         not (skip_tests and d in ("tests", "bench", "qt_tests", "corpus")))
        for name in sorted(files):
            if name.endswith((".cpp", ".hpp", ".h")):
                path = os.path.join(dirpath, name)
                yield os.path.relpath(path, root), open(path, encoding="utf-8", errors="replace").read()


def no_comments(text):
    return re.sub(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"", " ", text, flags=re.S)


def test_names(root):
    """The GoogleTest names (Suite.Name) and the CTest names of the tree."""
    names = set()
    for top in [d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)) and not d.startswith((".", "build"))]:
        for rel, text in sources(root, top, skip_tests=False):
            for m in re.finditer(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", text):
                names.add(m.group(1) + "." + m.group(2))
    for dirpath, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                text = open(os.path.join(dirpath, name), encoding="utf-8", errors="replace").read()
                names.update(re.findall(r"latticore_add_python_test\(\s*([\w.-]+)", text))
                names.update(re.findall(r"add_test\(\s*NAME\s+([\w.-]+)", text))
    return names


def rule_errors(root, programs):
    errors = []
    tops = [d for d in sorted(os.listdir(root)) if os.path.isdir(os.path.join(root, d)) and
            not d.startswith((".", "build")) and d not in ("tools", "fuzz", "bench", "examples", "docs")]

    # Only a program's main ends it.
    for top in tops:
        for rel, text in sources(root, top):
            if os.path.basename(rel) == "main.cpp":
                continue
            code = no_comments(text)
            for m in re.finditer(r"(?<![\w.>])(?:std::)?(exit|quick_exit|abort|_Exit)\s*\(", code):
                if m.group(1) == "_Exit" and rel.startswith(os.path.join("lib", "ui", "qt")):
                    continue
                line = code.count("\n", 0, m.start()) + 1
                errors.append(f"{rel}:{line}: {m.group(1)}() ends the program outside a main")

    # The tables name their script, or how they are checked.
    tests = test_names(root)
    for top in tops:
        for rel, text in sources(root, top):
            if not rel.endswith("_data.cpp") or "Job_State" in text:
                continue   # the readers of kv2k's data files bear the name too
            head = " ".join(l.lstrip("/ ").strip() for l in text.splitlines()[:4] if l.startswith("//"))
            script = re.match(r"(?:Generated|Written) by (tools/[\w./-]+\.py)", head)
            if script:
                if not os.path.isfile(os.path.join(root, script.group(1))):
                    errors.append(f"{rel}: its generator {script.group(1)} is not in the tree")
                continue
            checked = re.match(r"Transcribed once .*?checked by (.*?)(?:;|\.\s|\.$)", head)
            if not checked:
                errors.append(f"{rel}: its first line names no generator, nor says it was transcribed and how it is checked")
                continue
            for name in re.findall(r"[\w-]+(?:\.\w+)?", checked.group(1)):
                if name != "and" and name not in tests:
                    errors.append(f"{rel}: the test {name} that checks it is not a test of the tree")

    # Every main calls its entry; a window program's takes the kit.
    for folder in programs + [os.path.join("korvel", "console"), os.path.join("korvel", "gui")]:
        main = os.path.join(root, folder, "main.cpp")
        if not os.path.isfile(main):
            continue
        code = no_comments(open(main, encoding="utf-8").read())
        calls = re.findall(r"\b(\w+_(?:MAIN|Main))\s*\(", code)
        if not calls:
            errors.append(f"{folder}/main.cpp calls no entry (a routine named ..._MAIN or ..._Main)")
            continue
        if "Qt_Kit" not in code:
            continue
        program = folder.split(os.sep)[0]
        declared = False
        for rel, text in sources(root, program):
            if rel.endswith(".hpp") and re.search(r"\b" + calls[-1] + r"\s*\(\s*(?:LTCX_UI::)?Kit\s*&", text):
                declared = True
        if not declared:
            errors.append(f"{folder}/main.cpp: its entry {calls[-1]} takes no kit first")

    # The profile codes: slots by name, and each code its case.
    table = open(os.path.join(root, "korvel", "state", "profile_codes.hpp"), encoding="utf-8").read()
    rows = table[table.find("Rows = {{"):table.find("}};", table.find("Rows = {{"))]
    for m in re.finditer(r"\{(\d+), \"", rows):
        errors.append(f"korvel/state/profile_codes.hpp: a row holds the slot {m.group(1)} by number")
    codes = {int(c) for c in re.findall(r"^\s*\{(\d+), B::", rows, re.M)}
    shapes = open(os.path.join(root, "korvel", "cycle", "profile_shapes.cpp"), encoding="utf-8").read()
    at = shapes.find("bool PROFILE_VALUE(")
    body = shapes[at:shapes.find("\n}\n", at)]
    cases = {int(c) for c in re.findall(r"\bcase (\d+):", body)}
    if not codes or cases != codes:
        errors.append(f"PROFILE_VALUE has the cases {sorted(cases)}, the profile codes are {sorted(codes)}")
    return errors


def keyword_errors(root, text):
    """The keyword-line programs the map names, against their sources."""
    at = text.find("whose input is keyword lines (")
    if at < 0:
        return ["the map names no programs whose input is keyword lines"]
    names = quoted(text[at:text.find(")", at)])
    errors = []
    for name in names:
        folder = os.path.join(root, name)
        if not os.path.isfile(os.path.join(folder, "keywords.hpp")):
            errors.append(f"{name}/: its input is keyword lines, but it has no table of them (keywords.hpp)")
            continue
        if not any(re.search(r"\.keywords\s*=", t) for _, t in sources(root, name)):
            errors.append(f"{name}/: its command line is not given its keywords: --keywords is refused")
        page = os.path.join(root, "docs", "programs", name + ".md")
        # The page's list of them under the name the program gives them
        # (keywords, directives, instructions).
        if not os.path.isfile(page) or "<!-- begin " not in open(page, encoding="utf-8").read():
            errors.append(f"docs/programs/{name}.md shows no list of its keywords (<!-- begin NAME -->)")
    return errors


def main(argv):
    if argv[1:2] == ["--keywords"]:
        root = os.path.abspath(argv[2] if len(argv) > 2 else os.path.join(HERE, ".."))
        errors = keyword_errors(root, open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8").read())
        for e in errors:
            print(e)
        print(f"architecture map, keyword programs: {len(errors)} errors")
        return 1 if errors else 0
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(HERE, ".."))
    path = os.path.join(root, "docs", "ARCHITECTURE.md")
    text = open(path, encoding="utf-8").read()
    errors = []
    size = len(text.encode("utf-8"))
    if size >= MAX_BYTES:
        errors.append(f"docs/ARCHITECTURE.md holds {size} bytes, at most {MAX_BYTES - 1}")

    root_cmake = os.path.join(root, "CMakeLists.txt")
    areas = next((a[1:] for a in cmake_calls(root_cmake, "set") if a and a[0] == "LATTICORE_AREAS"), [])

    # The library.
    rows = table_rows(text, ["area", "target", "links", "owns"])
    listed = []
    for cells in rows:
        if len(cells) != 4:
            errors.append(f"library row of {len(cells)} cells: {cells}")
            continue
        folder = quoted(cells[0])[0] if quoted(cells[0]) else cells[0]
        area = folder.split("/", 1)[-1]
        listed.append(area)
        target = "".join(quoted(cells[1]))
        links = quoted(cells[2])
        cmake = os.path.join(root, folder, "CMakeLists.txt")
        if area in areas:
            calls = [c for c in cmake_calls(cmake, "latticore_add_library") if c and c[0] == area]
            want_target, want = "latticore_" + area, depends(calls[0]) if calls else None
        else:
            want_target = {"messages_console": "messages_console", "ui": "ui"}.get(area)
            want = public_links(cmake, want_target) if want_target else None
        if want is None or want_target is None:
            errors.append(f"{folder}: no library of the build")
            continue
        if target != want_target:
            errors.append(f"{folder}: the map names the target {target}, CMake makes {want_target}")
        if sorted(links) != sorted(want):
            errors.append(f"{folder}: the map names the links {links}, CMake links {want}")
    if listed[:len(areas)] != areas:
        errors.append(f"the library table lists {listed[:len(areas)]}, LATTICORE_AREAS is {areas}")
    for extra in ("messages_console", "ui"):
        if extra not in listed:
            errors.append(f"lib/{extra} is missing from the library tables")

    # The programs.
    added = next((a for a in cmake_calls(root_cmake, "foreach") if a and a[0] == "dir"), [])[1:]
    programs = [d for d in added if not d.startswith("lib/") and d not in ("korvel", "crossings")
                and os.path.isfile(os.path.join(root, d, "CMakeLists.txt"))]
    seen = []
    for cells in table_rows(text, ["folder", "links", "state", "owns"]):
        if len(cells) != 4 or not quoted(cells[0]):
            errors.append(f"program row unreadable: {cells}")
            continue
        folder = quoted(cells[0])[0]
        seen.append(folder)
        calls = [c for c in cmake_calls(os.path.join(root, folder, "CMakeLists.txt"), "latticore_add_program")
                 if c and c[0] == folder]
        if not calls:
            errors.append(f"{folder}: no latticore_add_program({folder} ...) in its CMakeLists.txt")
            continue
        want = depends(calls[0]) or ["latticore"]
        if sorted(quoted(cells[1])) != sorted(want):
            errors.append(f"{folder}: the map names the links {quoted(cells[1])}, CMake links {want}")
        state = quoted(cells[2])
        if len(state) != 1 or not defines_type(os.path.join(root, folder), state[0]):
            errors.append(f"{folder}: its state {state} is no type a header of the folder defines")
    for folder in programs:
        if folder not in seen:
            errors.append(f"{folder}: a program folder the programs table does not list")
    for folder in seen:
        if folder not in programs:
            errors.append(f"{folder}: listed as a program, but no program folder the build adds")

    # Who links messages_console.
    users = set()
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        if "CMakeLists.txt" not in files or top == os.path.join(root, "lib", "messages_console"):
            continue
        cmake = os.path.join(top, "CMakeLists.txt")
        for args in cmake_calls(cmake, "latticore_add_program"):
            if "messages_console" in depends(args):
                users.add(args[0] + "_core")
        for args in cmake_calls(cmake, "target_link_libraries"):
            if "messages_console" in args[1:] and not args[0].endswith(("_tests", "_bench")):
                users.add(args[0])
    row = next((c for c in rows if c and "messages_console" in c[0]), None)
    if row:
        named = set(quoted(row[3].split("linked by", 1)[1])) if "linked by" in row[3] else set()
        named = {n if n.endswith("_core") else n + "_core" for n in named}
        if named != users:
            errors.append(f"messages_console: the map says it is linked by {sorted(named)}, "
                          f"CMake links it from {sorted(users)}")

    # The floors of korvel/.
    floors_file = os.path.join(root, "tools", "korvel_floors.txt")
    want_floors, facade = [], None
    for line in open(floors_file, encoding="utf-8"):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "task":
            want_floors.append(("task", sorted(words[1:])))
        elif words[0] in ("state", "run", "shell"):
            if want_floors and want_floors[-1][0] == words[0]:
                want_floors[-1][1].append(words[1])
            else:
                want_floors.append((words[0], [words[1]]))
        elif words[0] == "facade":
            facade = (words[1], sorted(words[2:]))
    got = [(c[0], sorted(quoted(c[1]))) for c in table_rows(text, ["floor", "folders"])]
    if [(k, sorted(v)) for k, v in want_floors] != got:
        errors.append(f"the floors table is {got}, tools/korvel_floors.txt has {want_floors}")
    if facade and f"`{facade[0]}`" not in text:
        errors.append(f"the facade {facade[0]} of tools/korvel_floors.txt is not named")

    # Quoted paths and names.
    # A path stands from the root, from korvel/ or lib/ (as the includes
    # name them), or, without a folder of the root, anywhere in the tree
    # ("cycle_points.cpp", "tests/data"); the build's own folder apart.
    words = source_words(root) | {"latticore_" + a for a in areas}
    paths = tree_paths(root)
    for token in sorted(set(re.findall(r"`([^`\n]+)`", text))):
        if any(c in token for c in " <>*(){}[]=,\"'") or token.startswith("-") or not re.search(r"\w", token):
            continue
        if "/" in token or re.search(r"\.(hpp|cpp|py|sh|txt|md|cmake|kvc|sfc)$", token):
            if token.startswith("build/") or re.fullmatch(r"\.\w+", token):
                continue
            name = os.path.normpath(token.rstrip("/"))
            if not any(p == name or p == os.path.join("korvel", name) or p == os.path.join("lib", name)
                       or p.endswith(os.sep + name) for p in paths):
                errors.append(f"the path {token} is not in the tree")
            continue
        for part in token.split("::"):
            if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", part) and part not in words:
                errors.append(f"the name {token} is no word of the sources")
                break

    errors += rule_errors(root, programs)

    for e in errors:
        print(e)
    print(f"architecture map: {size} bytes, {len(listed)} library areas, {len(seen)} programs, "
          f"{len(got)} korvel floors, {len(errors)} errors")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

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

A facade that reaches, through the headers it includes, a header that a
"hidden" line names (the run's work arrays) fails: the programs behind it
see the records and the routines of the model, not the run's machinery.

A call up the floors hidden in a declaration fails too: a header of a
folder that declares a routine defined only in folders above it (a
declaration there links a lower folder to a higher one as an include
would, and a changed signature then shows only at the link). Such a call
goes through a table of routines in state/.

    tools/check_korvel_floors.py [korvel folder] [floors file]
    tools/check_korvel_floors.py --self-test
"""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
QUOTED_INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
MAX_PAIRS = 5


def read_floors(path):
    kinds, floor, pairs, errors = {}, {}, {}, []
    facades, test_reach, hidden = {}, set(), set()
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
            elif words[0] == "hidden" and len(words) >= 2:
                hidden.update(words[1:])
            else:
                errors.append(f"{where}: unreadable line")
    if len(pairs) > MAX_PAIRS:
        errors.append(f"{path}: {len(pairs)} two-way pairs listed, at most {MAX_PAIRS}")
    return kinds, floor, pairs, errors, facades, test_reach, hidden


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


def reached(korvel, header):
    """The korvel/ headers `header` includes, itself and those they include."""
    seen, todo = set(), [header]
    while todo:
        h = todo.pop()
        path = os.path.join(korvel, h)
        if h in seen or not os.path.isfile(path):
            continue
        seen.add(h)
        with open(path, encoding="utf-8", errors="replace") as f:
            todo += [m.group(1) for m in map(QUOTED_INCLUDE.match, f) if m]
    return seen


def is_hidden(header, hidden):
    """Whether a "hidden" line names the header or its folder ("setup/")."""
    return header in hidden or any(h.endswith("/") and header.startswith(h) for h in hidden)


def hidden_errors(korvel, facades, hidden):
    """The hidden headers a facade reaches."""
    errors = []
    for facade in sorted(set(facades.values())):
        for h in sorted(h for h in reached(korvel, facade) if is_hidden(h, hidden)):
            errors.append(f"the facade {facade} reaches {h}, which the programs behind it do not see")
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


# ---- declarations and definitions of routines

CONTROL_WORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "decltype", "alignof", "static_assert",
                 "operator", "defined", "noexcept", "requires", "alignas", "typeid"}
NAME_BEFORE_PARENS = re.compile(r"(?:^|[\s\*&>:])(~?[A-Za-z_]\w*)\s*\($")


def code_only(text):
    """The text without comments, string and character literals, or
    preprocessor lines (kept as blank lines, so offsets keep their lines)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            if c == '"' and i > 0 and text[i - 1] == "R":   # a raw string: R"(...)"
                k = text.find("(", i)
                end = ")" + text[i + 1:k] + '"'
                j = text.find(end, k)
                j = n if j < 0 else j + len(end)
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                j += 1
            out.append(c + c + "\n" * text.count("\n", i, min(j, n)))
            i = j
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            j = i
            while True:   # a directive with its continued lines
                k = text.find("\n", j)
                if k < 0 or not text[:k].endswith("\\"):
                    break
                j = k + 1
            i = n if k < 0 else k
        else:
            out.append(c)
            i += 1
    return "".join(out)


def routines(path):
    """(declared, defined): the routines at namespace scope (named namespaces
    only) of a source, as {name: line}."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = code_only(f.read())
    declared, defined = {}, {}
    stack, start = [], 0   # scopes: "ns", "anon" or "block"; start of the statement
    paren = 0
    for i, c in enumerate(text):
        if c == "(":
            paren += 1
        elif c == ")":
            paren -= 1
        if paren > 0 or c not in "{};":
            continue
        statement = " ".join(text[start:i].split())
        at = text.count("\n", 0, start) + 1 + len(text[start:i]) - len(text[start:i].lstrip("\n"))
        outer = all(s == "ns" for s in stack)
        if c == "{":
            m = re.match(r"^(?:inline\s+)?namespace\b\s*([\w:]*)\s*$", statement)
            if m:
                stack.append("ns" if m.group(1) else "anon")
            else:
                name = outer and Routine_Name(statement, definition=True)
                if name:
                    defined.setdefault(name, at)
                stack.append("block")
        elif c == "}":
            if stack:
                stack.pop()
        elif c == ";" and outer:
            name = Routine_Name(statement, definition=False)
            if name:
                declared.setdefault(name, at)
        start = i + 1
    return declared, defined


def Routine_Name(statement, definition):
    """The routine a statement declares (before a ';') or defines (before a
    '{'), else None: a return type, a name, its parameters."""
    s = re.sub(r"^template\s*<.*?>\s*", "", statement)
    if not s or re.match(r"^(using|typedef|friend|return|struct|class|union|enum|extern\s+\"|static_assert|"
                         r"namespace|public|private|protected|case|default|else|do)\b", s):
        return None
    # The parameters: the outermost parentheses that close the statement
    # (after them only qualifiers, a trailing return type or "= delete").
    tail = re.search(r"\)\s*(?:const|noexcept|override|final|&|\s)*(?:->[^()]*)?(?:=\s*(?:delete|default|0))?\s*$", s)
    if not tail:
        return None
    depth, open_at = 0, -1
    for j in range(tail.start(), -1, -1):
        if s[j] == ")":
            depth += 1
        elif s[j] == "(":
            depth -= 1
            if depth == 0:
                open_at = j
                break
    if open_at <= 0:
        return None
    head = s[:open_at + 1]
    m = NAME_BEFORE_PARENS.search(head)
    if not m or m.group(1) in CONTROL_WORDS:
        return None
    before = head[:m.start(1)].strip()
    # A routine has a return type before its name (a constructor call or a
    # macro does not); a qualified name (Class::Member) is a member.
    if not before or before.endswith(("::", "=", ",", "(", "return", "new")) or "=" in before:
        return None
    if re.search(r"\b(?:operator)\b", head):
        return None
    return m.group(1)


def declarations_up(korvel, kinds, floor, pairs):
    """The declarations, in a header of one folder, of routines defined only
    in folders above it."""
    level = {}
    top_task = max(floor.values(), default=0)
    for d, kind in kinds.items():
        level[d] = {"state": -1, "task": floor.get(d, 0), "run": top_task + 1, "shell": top_task + 2}[kind]
    declared, defined = {}, {}
    for d in sorted(kinds):
        folder = os.path.join(korvel, d)
        for dirpath, dirnames, filenames in os.walk(folder):
            dirnames[:] = sorted(x for x in dirnames if x != "tests")
            for name in sorted(filenames):
                if not name.endswith((".hpp", ".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                decl, defn = routines(path)
                if name.endswith((".hpp", ".h")):
                    for r, line in decl.items():
                        declared.setdefault(r, []).append((d, os.path.relpath(path, korvel), line))
                for r in defn:
                    defined.setdefault(r, set()).add(d)
    errors = []
    for r, places in sorted(declared.items()):
        owners = defined.get(r, set())
        for d, rel, line in places:
            if not owners or d in owners or d not in level:
                continue
            if all(level.get(o, -2) > level[d] and frozenset((d, o)) not in pairs for o in owners):
                where = " ".join(sorted(o + "/" for o in owners))
                errors.append(f"korvel/{rel}:{line} declares {r}, a routine of {where} on a floor above {d}/: "
                              f"declare it beside its definition and reach it through a table of state/")
    return errors


def self_test():
    """The check on a tree made for it: a header of a lower folder that
    declares a routine of a higher one fails, one that declares its own or
    a lower folder's does not."""
    with tempfile.TemporaryDirectory() as top:
        korvel = os.path.join(top, "korvel")
        files = {
            "state/table.hpp": "namespace K {\nstruct Job;\nvoid Own_Routine(Job& job);\n}\n",
            "state/table.cpp": "#include \"state/table.hpp\"\nnamespace K {\nvoid Own_Routine(Job&) {}\n}\n",
            "low/low.hpp": "namespace K {\nstruct Job;\n// Defined above.\nvoid WRITE_HIGH(Job& job,\n                int n);\n"
                           "void Low_Routine(Job& job);\nvoid Own_Routine(Job& job);\n}\n",
            "low/low.cpp": "#include \"low/low.hpp\"\nnamespace K {\nvoid Low_Routine(Job& job) { WRITE_HIGH(job, 1); }\n"
                           "namespace {\nvoid Helper() {}\n}\n}\n",
            "high/high.hpp": "namespace K {\nstruct Job;\nvoid Low_Routine(Job& job);\nvoid Helper();\n}\n",
            "high/high.cpp": "#include \"low/low.hpp\"\nnamespace K {\nvoid WRITE_HIGH(Job& job, int n) {\n"
                             "    if (n > 0) Low_Routine(job);\n}\n}\n",
            "model/model.hpp": "#include \"state/table.hpp\"\n#include \"low/low.hpp\"\n",
            "state/work.hpp": "namespace K {\nstruct Work {};\n}\n",
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(korvel, rel)), exist_ok=True)
            with open(os.path.join(korvel, rel), "w", encoding="utf-8") as f:
                f.write(text)
        floors = os.path.join(top, "floors.txt")
        with open(floors, "w", encoding="utf-8") as f:
            f.write("state state\ntask low\ntask high\n")
        kinds, floor, pairs, errors, _, _, _ = read_floors(floors)
        found = declarations_up(korvel, kinds, floor, pairs)
        want = ["korvel/low/low.hpp:4 declares WRITE_HIGH", "the facade model/model.hpp reaches state/work.hpp"]
        ok = len(found) == 1 and found[0].startswith(want[0]) and not errors
        # The facade reaches the hidden header only once a header it includes does.
        facades = {"prog": "model/model.hpp"}
        ok = ok and not hidden_errors(korvel, facades, {"state/work.hpp"})
        with open(os.path.join(korvel, "state/table.hpp"), "a", encoding="utf-8") as f:
            f.write("#include \"state/work.hpp\"\n")
        seen = hidden_errors(korvel, facades, {"state/work.hpp"})
        found += seen
        ok = ok and len(seen) == 1 and seen[0].startswith(want[1])
        # A hidden folder: the facade includes a header of low/, none of high/.
        ok = ok and not hidden_errors(korvel, facades, {"high/"})
        ok = ok and [e.split(",")[0] for e in hidden_errors(korvel, facades, {"low/"})] == [
            "the facade model/model.hpp reaches low/low.hpp"]
        for e in found:
            print("self-test found:", e)
        print("korvel floors self-test: " + ("passed" if ok else f"failed, wanted only {want}"))
        return 0 if ok else 1


def first(where):
    return where[0] + (f" (and {len(where) - 1} more)" if len(where) > 1 else "")


def main(argv):
    if argv[1:2] == ["--self-test"]:
        return self_test()
    korvel = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "korvel")
    floors = argv[2] if len(argv) > 2 else os.path.join(HERE, "korvel_floors.txt")
    kinds, floor, pairs, errors, facades, test_reach, hidden = read_floors(floors)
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
    errors += declarations_up(korvel, kinds, floor, pairs)
    errors += facade_errors(os.path.join(korvel, ".."), korvel, facades, test_reach)
    errors += hidden_errors(korvel, facades, hidden)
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

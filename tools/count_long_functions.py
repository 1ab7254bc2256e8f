#!/usr/bin/env python3
"""Counts the function definitions of the suite's sources that take more than
8 parameters or run longer than 300 lines.

Reads the .cpp, .hpp and .h files of lib/, korvel/ and every program folder
(a top-level folder with a CMakeLists.txt; bench/, fuzz/ and tests/ folders
aside), and prints one line an area (library, refinement program, other
programs) with both counts and their totals. A definition is a function or
member defined at namespace or class scope; lambdas and functions local to a
body belong to the body that holds them. Each function is counted where it
is defined, so a routine declared in a header and defined in a source counts
once.

    tools/count_long_functions.py [--list] [--params N] [--lines N] [root]
    tools/count_long_functions.py --self-test

With --list it names each function counted (file:line, parameters, lines).
"""
import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_korvel_floors import code_only  # noqa: E402

SKIPPED_FOLDERS = {"bench", "fuzz", "tests", "build", "cmake", "tools", "docs", "examples", "data"}
SCOPE_HEAD = re.compile(r"^(?:template\s*<.*>\s*)?(?:inline\s+)?(?:namespace\b[\w:\s]*|extern\s*\"\"\s*"
                        r"|(?:class|struct|union)\b[^()]*)$")
CONTROL_WORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "decltype", "alignof",
                 "static_assert", "noexcept", "requires", "alignas", "typeid", "defined", "do", "else"}
QUALIFIERS = re.compile(r"^\s*(?:(?:const|noexcept(?:\s*\(\))?|override|final|mutable|volatile|&&|&)\s*)*"
                        r"(?:->[^{}]*)?(?:requires\b[^{}]*)?$")


def matching(text, at, open_c, close_c):
    """The index just past the bracket that closes the one at `at`."""
    depth = 0
    for j in range(at, len(text)):
        if text[j] == open_c:
            depth += 1
        elif text[j] == close_c:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def parameter_count(inside):
    """The parameters in the text between a function's parentheses."""
    inside = inside.strip()
    if not inside or inside == "void":
        return 0
    count, depth, angle = 1, 0, 0
    for k, c in enumerate(inside):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and c == "<" and re.search(r"[\w:]\s*$", inside[:k]) and not inside[:k].rstrip().endswith("operator"):
            angle += 1
        elif depth == 0 and c == ">" and angle > 0:
            angle -= 1
        elif depth == 0 and angle == 0 and c == ",":
            count += 1
    return count


def function_head(statement):
    """(name, parameter text) when a statement that a '{' ends is the head of
    a function definition, else None."""
    s = re.sub(r"^(?:(?:public|private|protected)\s*:\s*)+", "", statement.strip())
    s = re.sub(r"^template\s*<", "<", s)
    if s.startswith("<"):                       # drop the template's own parameters
        depth = 0
        for k, c in enumerate(s):
            depth += c == "<"
            depth -= c == ">"
            if depth == 0:
                s = s[k + 1:]
                break
    # The first name followed by parentheses at the top level holds the parameters.
    depth = 0
    for m in re.finditer(r"[()\[\]{}=]|(~?[A-Za-z_]\w*|operator\s*(?:\(\)|[^\s\w(]+))\s*(?=\()", s):
        tok = m.group(0)
        if m.group(1) is None:
            if tok in "([{":
                depth += 1
            elif tok in ")]}":
                depth -= 1
            elif depth == 0:                    # "=" at the top: an initializer
                return None
            continue
        if depth:
            continue
        name = m.group(1).strip()
        if name in CONTROL_WORDS:
            return None
        open_at = s.index("(", m.end(1) - 1 if name.startswith("operator") and name.endswith(")") else m.end(1))
        close_at = matching(s, open_at, "(", ")")
        rest = s[close_at:]
        init = re.match(r"^\s*(?:noexcept\s*)?:(?!:)", rest)   # a constructor's member initializers
        if not QUALIFIERS.match(rest) and not init:
            return None
        if init and re.search(r"[\w>]$", rest.rstrip()):
            return None                         # the brace of a member's initializer, not the body
        before = s[:m.start(1)].strip()
        if before.endswith(("=", ",", "return", "new", "(")):
            return None
        return name, s[open_at + 1:close_at - 1]
    return None


def definitions(text):
    """[(name, line, parameters, lines)] of the definitions in a source."""
    code = code_only(text)
    found, i, start, n = [], 0, 0, len(code)
    line_of = lambda k: code.count("\n", 0, k) + 1
    while i < n:
        c = code[i]
        if c == "(":
            i = matching(code, i, "(", ")")
            continue
        if c in ";}":
            start = i + 1
        elif c == "{":
            statement = " ".join(code[start:i].split())
            if SCOPE_HEAD.match(statement) and not statement.startswith("enum"):
                start = i + 1                   # a namespace or class: its members are read in turn
            else:
                end = matching(code, i, "{", "}")
                head = function_head(statement)
                if head:
                    first = start + len(code[start:i]) - len(code[start:i].lstrip())
                    found.append((head[0], line_of(first), parameter_count(head[1]),
                                  line_of(end - 1) - line_of(first) + 1))
                    start = end
                # a brace initializer stays part of its statement (a constructor's
                # member list, a variable's value) until the statement ends
                i = end
                continue
        i += 1
    return found


def sources(root):
    """(area, path) of the suite's sources, in a fixed order."""
    for top in sorted(os.listdir(root)):
        folder = os.path.join(root, top)
        if top.startswith((".", "build")) or top in SKIPPED_FOLDERS or not os.path.isdir(folder):
            continue
        if top != "lib" and not os.path.isfile(os.path.join(folder, "CMakeLists.txt")):
            continue
        area = {"lib": "library", "korvel": "korvel"}.get(top, "programs")
        for dirpath, dirnames, filenames in os.walk(folder):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_FOLDERS)
            for name in sorted(filenames):
                if name.endswith((".cpp", ".hpp", ".h")):
                    yield area, os.path.join(dirpath, name)


def count(root, max_params, max_lines):
    """{area: ([long argument lists], [long bodies])}, each item (path, name, line, parameters, lines)."""
    result = {"library": ([], []), "korvel": ([], []), "programs": ([], [])}
    for area, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        rel = os.path.relpath(path, root)
        for name, line, params, lines in definitions(text):
            item = (rel, name, line, params, lines)
            if params > max_params:
                result[area][0].append(item)
            if lines > max_lines:
                result[area][1].append(item)
    return result


def self_test():
    sample = """
namespace A { namespace {
int Nine(int a, int b, std::map<int, int> c, double d = f(1, 2), int e, int f, int g, int h, int i) {
    auto l = [](int x, int y, int z, int u, int v, int w, int p, int q, int r) { return 0; };
    return 0;
}
}
struct S {
    S(int a, int b, int c, int d, int e, int f, int g, int h, int i) : a_(a), b_{b} { }
    void Eight(int, int, int, int, int, int, int, int) const noexcept { }
    int a_, b_;
};
static const int table[] = {1, 2, 3};
template <class R, class Q> auto Tmpl(R a, R b, R c, R d, R e, R f, R g, R h, Q i) -> R { return a; }
void Declared(int a, int b, int c, int d, int e, int f, int g, int h, int i);
}
"""
    got = {(name, params, lines) for name, _, params, lines in definitions(sample)}
    want = {("Nine", 9, 4), ("S", 9, 1), ("Eight", 8, 1), ("Tmpl", 9, 1)}
    if got != want:
        print(f"self-test: found {sorted(got)}, expected {sorted(want)}")
        return 1
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "lib", "x", "tests"))
        with open(os.path.join(root, "lib", "x", "a.cpp"), "w") as f:
            f.write(sample)
        with open(os.path.join(root, "lib", "x", "tests", "a_test.cpp"), "w") as f:
            f.write(sample)
        result = count(root, 8, 300)
        if [len(result["library"][0]), len(result["library"][1])] != [3, 0]:
            print(f"self-test: counted {result['library']}")
            return 1
    print("self-test passed")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("root", nargs="?", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--params", type=int, default=8, help="count functions of more parameters than this")
    parser.add_argument("--lines", type=int, default=300, help="count functions of more lines than this")
    parser.add_argument("--list", action="store_true", help="name each function counted")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    result = count(args.root, args.params, args.lines)
    totals = [0, 0]
    for area, (wide, long_) in result.items():
        print(f"{area:10s} {len(wide):4d} over {args.params} parameters {len(long_):4d} over {args.lines} lines")
        totals[0] += len(wide)
        totals[1] += len(long_)
        if args.list:
            for rel, name, line, params, lines in wide:
                print(f"  {rel}:{line}: {name} {params} parameters")
            for rel, name, line, params, lines in long_:
                print(f"  {rel}:{line}: {name} {lines} lines")
    print(f"{'total':10s} {totals[0]:4d} over {args.params} parameters {totals[1]:4d} over {args.lines} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())

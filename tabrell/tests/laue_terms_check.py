#!/usr/bin/env python3
"""The shift and quartic-strain terms by Laue class against the invariant
forms of each class: for every class, the point operations (spglib's
database) project the quadratic and quartic monomials in h, k, l onto the
invariant forms; the monomials of the class's terms must be independent
invariant forms, as many as the class has (but for the classes the file
format gives fewer, listed below with their shortfall). The terms are read from the
control file's lines (korvel/control_file/phase/profile_rows.cpp), the one
table the editor labels its grids from."""
import itertools
import os
import re
import sys

try:
    import numpy as np
    import spglib
except ImportError:
    sys.exit(77)

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
SOURCE = os.path.join(ROOT, "korvel", "control_file", "phase", "profile_rows.cpp")

# Laue class: (space group of that class, spglib setting choice), shift code,
# strain code. The rhombohedral classes are taken in hexagonal axes.
CLASSES = [
    ("P -1", "", 101, 1), ("P 1 2/m 1", "b", 102, 2), ("P 1 1 2/m", "c", -102, -2), ("P m m m", "", 103, 3),
    ("P 4/m", "", 104, 4), ("P 4/m m m", "", 105, 5), ("R -3", "H", 106, 6), ("R -3 m", "H", 107, 7),
    ("P -3", "", 108, 8), ("P -3 m 1", "", 109, 9), ("P -3 1 m", "", 110, 10), ("P 6/m", "", 111, 11),
    ("P 6/m m m", "", 112, 12), ("P m -3", "", 113, 13), ("P m -3 m", "", 114, 14)]


# Classes whose quartic lines carry fewer terms than the class has
# invariants (the file format's tables; the rest of the suite reads and
# refines just these): class -> invariants without a term.
QUARTIC_SHORT = {"P 4/m": 1, "R -3": 1, "P -3": 2, "P -3 m 1": 1, "P -3 1 m": 1}


def rotations(symbol, choice):
    for hall in range(1, 531):
        t = spglib.get_spacegroup_type(hall)
        full = t.international_full if hasattr(t, "international_full") else t["international_full"]
        ch = t.choice if hasattr(t, "choice") else t["choice"]
        if full.replace(" ", "") == symbol.replace(" ", "") and (ch == choice or (choice == "" and ch in ("", "1", "H"))):
            return spglib.get_symmetry_from_database(hall)["rotations"]
        short = t.international_short if hasattr(t, "international_short") else t["international_short"]
        if short.replace(" ", "") == symbol.replace(" ", "") and ch == choice:
            return spglib.get_symmetry_from_database(hall)["rotations"]
    raise SystemExit("no group " + symbol + " " + choice)


def monomials(degree):
    return [e for e in itertools.product(range(degree + 1), repeat=3) if sum(e) == degree]


def projection(rots, degree):
    """Matrix of the group average acting on the monomials of a degree."""
    mons = monomials(degree)
    index = {m: i for i, m in enumerate(mons)}
    P = np.zeros((len(mons), len(mons)))
    # Sample points fix each polynomial: fit the averaged values by monomials.
    rng = np.random.default_rng(7)
    pts = rng.normal(size=(4 * len(mons), 3))
    basis = np.array([[np.prod(p ** np.array(m)) for m in mons] for p in pts])
    for j, m in enumerate(mons):
        vals = np.zeros(len(pts))
        for r in rots:
            q = pts @ r  # hkl as a row vector times the rotation
            vals += np.prod(q ** np.array(m), axis=1)
        vals /= len(rots)
        P[:, j] = np.linalg.lstsq(basis, vals, rcond=None)[0]
    return P, index


def line_names(text):
    """rows -> the names of the coefficients their line writes."""
    return {rows: re.findall(r'"([^"]*)"', names)
            for rows, names in re.findall(r"constexpr auto (\w+) =\s*Coefficients<\d+>\(\w+,\s*\w+,\s*(.*?)\);", text, re.S)}


def terms(source, prefix, code_key):
    """The term names of one model from the source's tables."""
    text = open(source).read()
    rows = line_names(text)
    table = {}
    for name, body in re.findall(r"constexpr Param_Line (\w+)\[\] = \{(.*?)\};", text, re.S):
        table[name] = [w for line in re.findall(r'L\("![^"]*",\s*\d+,\s*(\w+)\)', body)
                       for w in rows[line] if w.startswith(prefix)]
    return table


def exponents(name):
    digits = name.split("_")[1]
    return tuple(int(c) for c in digits)


def main():
    text = open(SOURCE).read()
    shift = terms(SOURCE, "D", None)
    strain = terms(SOURCE, "S_", None)
    # Which table each code uses, as the source's switch says.
    shift_case = dict((int(c), t) for c, t in re.findall(r"case (-?\d+): return (Shift_\w+);", text))
    strain_body = text[text.index("Strain_Row"):text.index("if (str == 4)")]
    strain_case = {}
    for cases, t in re.findall(r"((?:case -?\d+: )+)return (S_\w+);", strain_body):
        for c in re.findall(r"-?\d+", cases):
            strain_case[int(c)] = t
    failures = 0
    counts = []
    for symbol, choice, scode, kcode in CLASSES:
        rots = rotations(symbol, choice)
        for degree, names, label in ((2, [n for n in shift[shift_case[scode]] if n.startswith("D2_")], "D2"),
                                     (4, [n for n in shift[shift_case[scode]] if n.startswith("D4_")], "D4"),
                                     (4, strain[strain_case[kcode]], "S")):
            P, index = projection(rots, degree)
            rank = np.linalg.matrix_rank(P, tol=1e-8)
            cols = np.array([P[:, index[exponents(n)]] for n in names]).T if names else np.zeros((len(index), 0))
            spans = np.linalg.matrix_rank(cols, tol=1e-8) if names else 0
            short = QUARTIC_SHORT.get(symbol, 0) if degree == 4 else 0
            ok = spans == len(names) and rank - len(names) == short
            if label == "S":
                counts.append(len(names))
            if not ok:
                failures += 1
                print(f"{symbol} {label}: {len(names)} terms {names}, {rank} invariants, labelled span {spans}")
    distinct = []
    for c in counts:
        if not distinct or distinct[-1] != c:
            distinct.append(c)
    if distinct != [15, 9, 6, 4, 3, 2] or counts.count(4) != 4:
        failures += 1
        print("quartic strain term counts", counts)
    print("checked", len(CLASSES), "classes,", failures, "failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

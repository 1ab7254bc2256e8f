#!/usr/bin/env python3
"""Reciprocal-metric coefficients of cells at their limits, from gemmi.

Writes korvel/setup/tests/data/cell_limit_cases.txt: for a few cells with
limits on some of their six constants, the lower and upper cells (the cell
with each limited constant at its lower or upper limit) and, for each
limited constant, the coefficient of the reciprocal metric that the
refinement uses in its place (a*^2, b*^2, c*^2, 2 b*.c*, 2 a*.c*, 2 a*.b*)
at both cells, from gemmi's reciprocal cell.

Line of a case: the cell (6 numbers), then per constant k (1 to 6) either
"-" or its lower and upper limit, then per limited constant the smaller
and larger coefficient.

  gen_cell_limit_cases.py          write the file
  gen_cell_limit_cases.py --check  compare with the committed file
"""
import math
import os
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "korvel", "setup", "tests", "data", "cell_limit_cases.txt")

# cell, {constant index (0..5): (lower, upper)}
CASES = [
    ((4.05, 4.05, 4.05, 90, 90, 90), {0: (4.0, 4.1)}),
    ((4.05, 4.05, 4.05, 90, 90, 90), {0: (4.0, 4.1), 2: (3.9, 4.2)}),
    ((5.43, 7.12, 9.87, 90, 104.3, 90), {0: (5.4, 5.5), 1: (7.0, 7.2), 4: (103.0, 106.0)}),
    ((5.43, 7.12, 9.87, 90, 104.3, 90), {4: (95.0, 120.0)}),
    ((6.11, 7.43, 8.02, 78.4, 85.2, 101.7), {3: (76.0, 80.0), 5: (99.0, 104.0)}),
    ((6.11, 7.43, 8.02, 78.4, 85.2, 101.7), {0: (6.0, 6.2), 3: (76.0, 80.0), 4: (84.0, 87.0), 5: (99.0, 104.0)}),
    ((6.11, 7.43, 8.02, 102.4, 95.2, 81.7), {3: (100.0, 105.0), 4: (93.0, 97.0), 5: (80.0, 83.0)}),
]


def coefficient(cell, k):
    r = gemmi.UnitCell(*cell).reciprocal()
    ra, rb, rc = r.a, r.b, r.c
    ca, cb, cg = (math.cos(math.radians(x)) for x in (r.alpha, r.beta, r.gamma))
    return [ra * ra, rb * rb, rc * rc, 2 * rb * rc * ca, 2 * ra * rc * cb, 2 * ra * rb * cg][k]


def main():
    lines = []
    for cell, limits in CASES:
        low = list(cell)
        high = list(cell)
        for k, (lo, hi) in limits.items():
            low[k], high[k] = lo, hi
        words = ["%.4f" % x for x in cell]
        for k in range(6):
            words += ["%.4f %.4f" % limits[k]] if k in limits else ["-"]
        for k in sorted(limits):
            a, b = coefficient(low, k), coefficient(high, k)
            words.append("%.8e %.8e" % (min(a, b), max(a, b)))
        lines.append(" ".join(words))
    text = "# made by tools/gen_cell_limit_cases.py (gemmi reciprocal cells)\n" + "\n".join(lines) + "\n"
    return write_or_check(OUT, text, "the gemmi reciprocal cells")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Writes lib/symmetry/tests/data/hall_basis_change_reference.txt: the
operators of Hall symbols given with a change of basis, in Hall's numeric
form (an origin shift in twelfths) and in the x,y,z form that cctbx writes
and gemmi reads ("-P 2ybc (x,y+1/4,z)", "-P 4 2 (1/2*x+1/2*y,-1/2*x+1/2*y,z)"),
origin shifts, axis permutations and cells two to twenty-four times larger.

Source: python3-cctbx (sgtbx.space_group of the symbol, every operator with
the centring translations), an independent reader of Hall symbols.

One line a symbol, fields separated by " | ":
  symbol | number of operators | operators
each operator nine rotation entries and three translations in 24ths (0 to
23), separated by blanks, operators separated by ";", sorted.

  gen_hall_basis_change_reference.py           write the file
  gen_hall_basis_change_reference.py --check   compare with the committed file
                                               (exit 1 when it differs, 77
                                               when cctbx cannot be imported)
"""
import os
import sys
from fractions import Fraction

try:
    from cctbx import sgtbx
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "lib", "symmetry", "tests", "data", "hall_basis_change_reference.txt")

SYMBOLS = [
    "-P 2ybc (x,y+1/4,z)",
    "-P 2ybc (0 3 0)",
    "-P 4 2 (1/2*x+1/2*y,-1/2*x+1/2*y,z)",
    "-P 4 2 (x/2+y/2,-x/2+y/2,z)",
    "P 31 2c (0 0 1)",
    "P 31 2c (x,y,z+1/12)",
    "P 61 2 (0 0 -1)",
    "-I 4bd 2c (1 -1 1)",
    "-I 4bd 2c (x+1/12,y-1/12,z+1/12)",
    "-P 2ybc (z,x,y)",
    "-P 2ybc (y,z,x)",
    "P 2yb (x+z,y,-x)",
    "-P 2yc (x-z,y,z)",
    "-C 2yc (x+1/4,y+1/4,z)",
    "P 1 (1/2*x,y,z)",
    "P 2 (x/2,y,z)",
    "-F 4 2 3 (x+1/4,y+1/4,z+1/4)",
    "R 3 (x,y,z+1/4)",
    '-R 3 2" (x+1/3,y,z)',
    "P 6c 2c (x,y,z+1/4)",
    "P 3* (2/3*x-1/3*y-1/3*z,1/3*x+1/3*y-2/3*z,1/3*x+1/3*y+1/3*z)",
    "-P 3* 2 (1/3*x-1/3*y,1/3*y-1/3*z,1/3*x+1/3*y+1/3*z)",
    "-P 4 2 (1/2*x,1/2*y,1/2*z)",
    "-P 4 2 (1/2*x,1/2*y,1/6*z)",
    "P 2c 2 (y,z,x)",
    "-P 2ac 2n (x+1/4,y,z)",
]


def operator_text(op):
    r = op.r().num()
    assert op.r().den() == 1, op.as_xyz()
    t = [Fraction(x.numerator(), x.denominator()) % 1 for x in op.t().as_rational()]
    assert all((x * 24).denominator == 1 for x in t), op.as_xyz()
    return " ".join(str(v) for v in list(r) + [int(x * 24) for x in t])


def main():
    lines = []
    for symbol in SYMBOLS:
        group = sgtbx.space_group(symbol)
        ops = sorted(operator_text(op) for op in group.all_ops())
        lines.append("%s | %d | %s" % (symbol, len(ops), ";".join(ops)))
    return write_or_check(OUT, "\n".join(lines) + "\n", "cctbx's operators of the symbols")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Writes lib/crystal/tests/data/site_tensor_reference.txt: for every special
position of the library's Wyckoff table, a point of the position and the
number of independent components of a symmetric second-rank tensor that its
site symmetry allows.

Source: python3-cctbx (sgtbx.site_symmetry(...).adp_constraints()), an
independent implementation of the site-symmetry constraints. The positions
are read from lib/symmetry/wyckoff_data.cpp (the committed Wyckoff table);
free parameters x, y, z take fixed generic values.

  gen_site_tensor_reference.py           write the file
  gen_site_tensor_reference.py --check   compare with the committed file
                                         (exit 1 when it differs, 77 when
                                         cctbx cannot be imported)
"""
import os
import re
import sys
from fractions import Fraction

try:
    from cctbx import sgtbx
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
TABLE = os.path.join(ROOT, "lib", "symmetry", "wyckoff_data.cpp")
OUT = os.path.join(ROOT, "lib", "crystal", "tests", "data", "site_tensor_reference.txt")
VALUES = {"x": Fraction(1372, 10000), "y": Fraction(2741, 10000), "z": Fraction(3893, 10000)}


def evaluate(component):
    """A triplet component such as 'x+1/4', '-2x', '1/2', 'x-y' at VALUES."""
    total = Fraction(0)
    for sign, coef, var in re.findall(r"([+-]?)(\d*(?:/\d+)?)([xyz]?)", component.replace(" ", "")):
        if not coef and not var:
            continue
        c = Fraction(coef) if coef else Fraction(1)
        v = VALUES[var] if var else Fraction(1)
        total += (-c if sign == "-" else c) * v
    return total


def rows():
    text = open(TABLE).read()
    for key, body in re.findall(r'\{"([^"]+)", \d+, \{([^}]*)\}\}', text):
        yield key, re.findall(r'"([^"]+)"', body)


def cctbx_symbol(key):
    # The table spells settings in upper case; sgtbx reads the same symbols.
    return key


def lines():
    out = ["# key|position|x|y|z|independent components (python3-cctbx adp_constraints)"]
    for key, positions in rows():
        info = sgtbx.space_group_info(cctbx_symbol(key))
        cell = info.any_compatible_unit_cell(volume=1000.0)
        for p in positions:
            site = [evaluate(c) for c in p.split(",")]
            ss = sgtbx.site_symmetry(cell, info.group(), [float(v) for v in site], 0.05, True)
            n = ss.adp_constraints().n_independent_params()
            out.append("%s|%s|%.7f|%.7f|%.7f|%d" % (key, p, *[float(v) for v in site], n))
    return "\n".join(out) + "\n"


def main():
    return write_or_check(OUT, lines(), "python3-cctbx")


if __name__ == "__main__":
    sys.exit(main())

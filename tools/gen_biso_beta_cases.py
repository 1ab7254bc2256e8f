#!/usr/bin/env python3
"""Isotropic betas of one cell of each crystal system, from cctbx and gemmi.

Each line: a b c alpha beta gamma B | b11 b22 b33 b12 b13 b23 (cctbx
adptbx.u_iso_as_beta of B / 8 pi^2) | the reciprocal metric G*11 G*22 G*33
G*12 G*13 G*23 (gemmi.UnitCell.reciprocal_metric_tensor).

    gen_biso_beta_cases.py OUT           write the table
    gen_biso_beta_cases.py --check OUT   compare the committed table
"""
import math
import sys

try:
    from cctbx import adptbx, uctbx
    import gemmi
except ImportError:
    sys.exit(77)

CELLS = [(4, 4, 4, 90, 90, 90, 1.6), (5.1, 6.2, 7.3, 90, 90, 90, 0.8), (5.1, 6.2, 7.3, 90, 103.5, 90, 1.2),
         (3.21, 3.21, 5.21, 90, 90, 120, 0.5), (4.3, 5.2, 6.1, 77, 84, 101, 2.0), (5.5, 5.5, 5.5, 70, 70, 70, 1.0),
         (4.5, 4.5, 9.0, 90, 90, 90, 0.7)]


def table():
    lines = ["# cell B | betas (cctbx) | reciprocal metric (gemmi) -- gen_biso_beta_cases.py"]
    for c in CELLS:
        uc = uctbx.unit_cell(c[:6])
        beta = adptbx.u_iso_as_beta(uc, c[6] / (8 * math.pi ** 2))
        g = gemmi.UnitCell(*c[:6]).reciprocal_metric_tensor()
        gs = (g.u11, g.u22, g.u33, g.u12, g.u13, g.u23)
        lines.append(" ".join("%g" % v for v in c) + " | " + " ".join("%.9e" % v for v in beta) + " | " +
                     " ".join("%.9e" % v for v in gs))
    return "\n".join(lines) + "\n"


def main():
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    if len(args) != 1:
        print(__doc__)
        return 2
    text = table()
    if check:
        # Numbers within 1e-12: the last digits of values that vanish may
        # differ between builds of the reference.
        with open(args[0]) as f:
            old = f.read().split()
        new = text.split()
        if len(old) != len(new):
            return 1
        for a, b in zip(old, new):
            if a == b:
                continue
            try:
                if abs(float(a) - float(b)) > 1e-12:
                    return 1
            except ValueError:
                return 1
        return 0
    with open(args[0], "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reference values for the diffractometer geometry of lib/instruments, from
gemmi (reciprocal cells, d-spacings) and numpy (rotation products).

Writes lib/instruments/tests/data/sxtal_geometry_cases.txt:
  CELL a b c alpha beta gamma | G* (9, by rows) | B (9, by rows)
      G* is the metric of gemmi's reciprocal cell; B the Busing-Levy matrix
      rows (a*, b* cos gamma*, c* cos beta*), (0, b* sin gamma*,
      -c* sin beta* cos alpha), (0, 0, 1/c) from gemmi's reciprocal angles.
  D a b c alpha beta gamma h k l d       gemmi's UnitCell.calculate_d
  ROT z1 (3) omega chi phi z4 (3)        z4 = Omega(omega) X(chi) Phi(phi) z1
      with Phi, Omega rows (c, s, 0), (-s, c, 0), (0, 0, 1) and X rows
      (c, 0, s), (0, 1, 0), (-s, 0, c), composed in double precision.

  gen_sxtal_geometry_cases.py          write the file
  gen_sxtal_geometry_cases.py --check  compare with the committed file
"""
import os
import random
import sys

try:
    import gemmi
    import numpy as np
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "lib", "instruments", "tests", "data", "sxtal_geometry_cases.txt")

# One cell of every crystal system, the triclinic ones acute and obtuse.
CELLS = [
    (4.0, 4.0, 4.0, 90.0, 90.0, 90.0),
    (5.43, 5.43, 7.91, 90.0, 90.0, 90.0),
    (5.1, 6.3, 7.7, 90.0, 90.0, 90.0),
    (5.43, 7.12, 9.87, 90.0, 104.3, 90.0),
    (4.913, 4.913, 5.405, 90.0, 90.0, 120.0),
    (6.0, 6.0, 6.0, 75.0, 75.0, 75.0),
    (5.1, 6.3, 7.7, 81.0, 97.5, 103.25),
    (7.1234, 8.0456, 9.8765, 102.4, 95.2, 81.7),
]


def rz(a):
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1]])


def ry(a):
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def f(x):
    # cos(90 degrees) and its kin are zero in the file, whatever the last bits
    return "%.9e" % (x if abs(x) > 1e-12 else 0.0)


def main():
    lines = ["# made by tools/gen_sxtal_geometry_cases.py (gemmi reciprocal cells and d, numpy rotations)"]
    rng = random.Random(78)
    for cell in CELLS:
        uc = gemmi.UnitCell(*cell)
        r = uc.reciprocal()
        rl = np.array([r.a, r.b, r.c])
        ra = np.radians([r.alpha, r.beta, r.gamma])
        g = np.outer(rl, rl) * np.array([[1, np.cos(ra[2]), np.cos(ra[1])],
                                         [np.cos(ra[2]), 1, np.cos(ra[0])],
                                         [np.cos(ra[1]), np.cos(ra[0]), 1]])
        b = np.array([[rl[0], rl[1] * np.cos(ra[2]), rl[2] * np.cos(ra[1])],
                      [0, rl[1] * np.sin(ra[2]), -rl[2] * np.sin(ra[1]) * np.cos(np.radians(cell[3]))],
                      [0, 0, 1 / cell[2]]])
        lines.append("CELL " + " ".join("%.4f" % x for x in cell) + " | " +
                     " ".join(f(x) for x in g.flatten()) + " | " + " ".join(f(x) for x in b.flatten()))
        for hkl in [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 1), (2, -1, 3), (-3, 2, 1)]:
            lines.append("D " + " ".join("%.4f" % x for x in cell) + " %d %d %d " % hkl +
                         f(uc.calculate_d(list(hkl))))
    for _ in range(300):
        z1 = np.array([rng.uniform(-0.6, 0.6) for _ in range(3)])
        om, ch, ph = (rng.uniform(-180, 180) for _ in range(3))
        z4 = rz(om) @ ry(ch) @ rz(ph) @ z1
        lines.append("ROT " + " ".join("%.6f" % x for x in z1) + " %.4f %.4f %.4f " % (om, ch, ph) +
                     " ".join(f(x) for x in z4))
    return write_or_check(OUT, "\n".join(lines) + "\n", "the gemmi and numpy geometry references")


if __name__ == "__main__":
    sys.exit(main())

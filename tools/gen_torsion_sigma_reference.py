#!/usr/bin/python3
"""Writes lib/crystal/tests/data/torsion_sigma_reference.txt: torsion angles
of a few four-atom chains and their standard deviations by finite-difference
propagation (numpy, double precision), for the torsion-with-sigma tests.

Each chain is given in cell fractions in a cell (lengths, angles) with one
set of standard deviations s (fractions) for all four atoms. As the routine
under test does, every atom gets the isotropic deviation
sqrt(sum((|C| s)^2) / 3), C the fractional-to-Cartesian matrix of the
frame with z along c (the library's default frame), and the
variance of the torsion is the sum over the twelve Cartesian coordinates of
(d tau / d x)^2 times that deviation squared.

  gen_torsion_sigma_reference.py           write the file
  gen_torsion_sigma_reference.py --check   compare (exit 1 when it differs,
                                           77 without numpy)
"""
import math
import os
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "lib", "crystal", "tests", "data", "torsion_sigma_reference.txt")

CHAINS = [
    ((7.1, 8.3, 9.2, 90.0, 104.0, 90.0), (0.002, 0.0015, 0.0012),
     [(0.10, 0.10, 0.10), (0.27, 0.12, 0.09), (0.31, 0.28, 0.12), (0.43, 0.30, 0.27)]),
    ((5.0, 5.0, 5.0, 90.0, 90.0, 90.0), (0.001, 0.001, 0.001),
     [(0.30, 0.10, 0.20), (0.50, 0.15, 0.25), (0.55, 0.35, 0.30), (0.70, 0.40, 0.15)]),
    ((6.3, 6.3, 11.5, 90.0, 90.0, 120.0), (0.003, 0.003, 0.001),
     [(0.05, 0.20, 0.33), (0.22, 0.25, 0.36), (0.30, 0.45, 0.38), (0.28, 0.52, 0.47)]),
    ((9.8, 10.4, 7.7, 98.0, 112.0, 71.0), (0.0008, 0.0011, 0.0009),
     [(0.61, 0.12, 0.40), (0.70, 0.20, 0.52), (0.83, 0.16, 0.60), (0.86, 0.27, 0.75)]),
]


def orthogonalisation(a, b, c, al, be, ga):
    """Columns: a, b, c in a Cartesian frame with z along c."""
    al, be, ga = (math.radians(x) for x in (al, be, ga))
    # Reciprocal angle gamma* and the z // c frame: c = (0, 0, c),
    # b in the yz plane, a completes the cell.
    cos_gs = (math.cos(al) * math.cos(be) - math.cos(ga)) / (math.sin(al) * math.sin(be))
    sin_gs = math.sqrt(1.0 - cos_gs * cos_gs)
    return np.array([
        [a * math.sin(be) * sin_gs, 0.0, 0.0],
        [-a * math.sin(be) * cos_gs, b * math.sin(al), 0.0],
        [a * math.cos(be), b * math.cos(al), c],
    ])


def torsion(p):
    b1, b2, b3 = p[1] - p[0], p[2] - p[1], p[3] - p[2]
    n1, n2 = np.cross(b1, b2), np.cross(b2, b3)
    return math.degrees(math.atan2(np.linalg.norm(b2) * b1 @ n2, n1 @ n2))


def lines():
    out = ["# a b c alpha beta gamma|s1 s2 s3|x1|x2|x3|x4|tau|sigma (degrees)"]
    for cell, s, xs in CHAINS:
        c = orthogonalisation(*cell)
        p = np.array([c @ np.array(x) for x in xs])
        iso = math.sqrt(float(np.sum((np.abs(c) @ np.array(s)) ** 2)) / 3.0)
        h = 1e-6
        var = 0.0
        for k in range(4):
            for i in range(3):
                a, b = p.copy(), p.copy()
                a[k, i] += h
                b[k, i] -= h
                d = torsion(a) - torsion(b)
                d = (d + 180.0) % 360.0 - 180.0
                var += (d / (2 * h) * iso) ** 2
        fields = [" ".join("%g" % v for v in cell), " ".join("%g" % v for v in s)]
        fields += [" ".join("%g" % v for v in x) for x in xs]
        fields += ["%.4f" % torsion(p), "%.5f" % math.sqrt(var)]
        out.append("|".join(fields))
    return "\n".join(out) + "\n"


def main():
    return write_or_check(OUT, lines(), "the numpy finite differences")


if __name__ == "__main__":
    sys.exit(main())

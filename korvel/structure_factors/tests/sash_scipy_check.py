#!/usr/bin/python3
"""Harmonic-atom form factors against scipy.

The structure-factor test program writes, for single real harmonics
y(l, m, p) up to l = 6 and a few reflections of a cubic cell, the form
factor of a "SASH" atom (test SashAtoms.ReferenceTable). Each must equal
2 sqrt(pi) K f_X y(l, m, p)(L u) j_l(Q rho) i^l, with y the real
combination of scipy.special.sph_harm (sqrt(2) Re / Im Y_lm for m > 0, the
Condon-Shortley phase in both) and j_l from scipy.special.spherical_jn.

    sash_scipy_check.py <korvel_structure_factors_tests>
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_table import table_rows  # noqa: E402

try:
    import numpy as np
    from scipy import special
except ImportError:
    print("python3-scipy is not installed")
    sys.exit(77)

L = np.array([[0.8, 0.6, 0.0], [-0.6, 0.8, 0.0], [0.0, 0.0, 1.0]])


def real_harmonic(l, m, p, u):
    polar = math.acos(max(-1.0, min(1.0, u[2])))
    azimuth = math.atan2(u[1], u[0])
    y = special.sph_harm(m, l, azimuth, polar)
    if m == 0:
        return y.real if p >= 1 else 0.0
    return math.sqrt(2.0) * (y.real if p >= 1 else y.imag)


def main(program):
    rows = table_rows(program, "SashAtoms.ReferenceTable", "KORVEL_SASH_TABLE")
    if rows is None:
        return 1
    if len(rows) < 100:
        print(f"{len(rows)} rows, at least 100 expected")
        return 1
    bad = 0
    for r in rows:
        l, m, p = int(r[1]), int(r[2]), int(r[3])
        h = np.array([float(v) for v in r[4:7]])
        ss, rho, K, fx, fr, fi = (float(v) for v in r[7:13])
        u = L @ (h / np.linalg.norm(h))
        Q = 4 * math.pi * math.sqrt(ss)
        value = 2 * math.sqrt(math.pi) * K * fx * real_harmonic(l, m, p, u) * special.spherical_jn(l, Q * rho)
        ref = value * (1j ** l)
        tol = 2e-5 * max(1.0, abs(ref))
        if abs(fr - ref.real) > tol or abs(fi - ref.imag) > tol:
            print(f"l={l} m={m} p={p} h={h}: ours {fr} {fi}, scipy {ref.real:.7g} {ref.imag:.7g}")
            bad += 1
    print(f"{len(rows)} form factors compared, {bad} differ")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

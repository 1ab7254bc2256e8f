#!/usr/bin/env python3
"""The example of Vectrix: the incommensurate magnetic satellites of TbMnO3
(orthorhombic, a = 5.30, b = 5.86, c = 7.40 A, k = (0, 0.28, 0)) as a
neutron powder pattern at 2.4 A shows them: the 12 lowest-angle positions
of the satellites H +- k of the primitive lattice, computed with numpy
(coincident ones within 0.05 degrees merged) and written as the 2theta list
of a .sat file, with a search over k in [0, 1/2]^3 on a grid of 0.01.

--run WORK vectrix: in a fresh copy `vectrix tbmno3` must write tbmno3.kup
whose best solution is k = (0, 0.28, 0), up to the signs of the components
(the same powder pattern), with each satellite it lists, H - k of its
parent H, at numpy's position and within the tolerance of its observation.
"""
import math
import sys

try:
    import numpy as np
except ImportError:
    print("python3-numpy is needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex

NAME = "vectrix"
CELL = (5.30, 5.86, 7.40)
K = (0.0, 0.28, 0.0)
LAMBDA, TOLERANCE = 2.4, 0.10   # A; degrees 2theta
LINES = 12


def satellite_positions(k, gstar, lam, count):
    """The count lowest 2theta (degrees) of the satellites |H +- k| of the
    integer H, for the reciprocal metric gstar, those within 0.05 degrees of
    each other merged, rounded as written."""
    h = np.array(np.meshgrid(*[np.arange(-4, 5)] * 3)).reshape(3, -1).T
    d_star = set()
    for sign in (1, -1):
        q = h + sign * np.asarray(k)
        d_star |= set(np.round(np.sqrt(np.einsum("ij,jk,ik->i", q, gstar, q)), 8))
    two_theta = sorted(2 * math.degrees(math.asin(lam * s / 2)) for s in d_star if 0 < lam * s / 2 < 1)
    merged = []
    for t in two_theta:
        if not merged or t - merged[-1] > 0.05:
            merged.append(t)
    return [round(t, 3) for t in merged[:count]]


def gstar():
    return np.diag(1 / np.array(CELL) ** 2)


def satellites():
    return satellite_positions(K, gstar(), LAMBDA, LINES)


def sat_file():
    lines = ["! Input file for VECTRIX",
             "! the magnetic satellites of TbMnO3, k = (0, 0.28, 0), computed by tools/make_example_vectrix.py",
             "TITLE TbMnO3 incommensurate magnetic satellites",
             "SPGR P b n m",
             "CELL %.4f %.4f %.4f 90 90 90" % CELL,
             "SHORT-OUTPUT",
             "NSOL 5",
             "! wavelength and tolerance (degrees 2theta)",
             "CWTOL %.4f %.2f" % (LAMBDA, TOLERANCE),
             "! the box of k searched and its divisions",
             "K_RANGE 0 0.5 0 0.5 0 0.5",
             "K_DIV 50 50 50",
             "! peak_position  peak_intensity  peak_background",
             "2THETA_LIST %d" % LINES]
    lines += ["%10.3f   100.0   10.0" % t for t in satellites()]
    return "\n".join(lines) + "\n"


def make_files():
    return {"tbmno3.sat": sat_file()}


def best_solution(path):
    """The k of the first line of the list of the best solutions of a .kup
    (or supercell's .sup, of the same layout), and the rows (H K L n d*cal
    d*obs 2theta cal, obs, obs-cal) of the satellites listed."""
    lines = open(path).read().splitlines()
    at = next(i for i, l in enumerate(lines) if l.startswith(" => List of the best"))
    k = np.array([float(v) for v in lines[at + 3].split()[:3]])
    at = next(i for i, l in enumerate(lines) if l.startswith("     H  K  L   n"))
    listed = []
    for l in lines[at + 2:]:
        if not l.strip():
            break
        listed.append([float(v) for v in l.split()[:9]])
    return k, np.array(listed)


def satellite_faults(listed, k, gs, lam, tolerance):
    """Each listed satellite, H - k of its parent H, must lie at numpy's
    2theta and within the tolerance of its observed line."""
    faults = []
    for row in listed:
        q = row[:3] - k
        calc = 2 * math.degrees(math.asin(lam * math.sqrt(q @ gs @ q) / 2))
        if abs(calc - row[6]) > 6e-4 or abs(row[7] - calc) > tolerance:
            faults.append("satellite of %s: 2theta(cal) %.4f, numpy %.4f, observed %.4f" % (row[:3], row[6], calc, row[7]))
    return faults


def run_checks(work, programs):
    vectrix, = programs
    ex.run([vectrix, "tbmno3"], work, timeout=120)
    k, listed = best_solution(work + "/tbmno3.kup")
    faults = []
    if not np.allclose(np.abs(k), K, atol=1e-6):
        faults.append("best k %s, the satellites were made with %s" % (k, K))
    obs = satellites()
    if len(listed) != len(obs) or not np.allclose(listed[:, 7], obs, atol=6e-4):
        return faults + ["satellites listed at %s, made at %s" % (listed[:, 7] if len(listed) else [], obs)]
    return faults + satellite_faults(listed, k, gstar(), LAMBDA, TOLERANCE)


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))

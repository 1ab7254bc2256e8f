#!/usr/bin/env python3
"""The example of supercell: the incommensurate magnetic satellites of
MnWO4 (monoclinic, a = 4.830, b = 5.7603, c = 4.994 A, beta = 91.14 deg,
k = (-0.214, 1/2, 0.457)) on a neutron powder pattern at 2.52 A: the 12
lowest-angle positions of the satellites H +- k, computed with numpy from
the reciprocal metric (coincident ones within 0.05 degrees merged), in
supercell's positional input file with a propagation-vector search
(Kvt = 1) over a box that holds the equivalent k = (0.214, 1/2, 0.543) on
its grid of 0.001.

--run WORK example_kit_session: supercell, run through its own main
routine on the recording kit (the closing Enter typed), must write
mnwo4.sup whose best solution is that k, and whose satellites are H - k
at numpy's 2theta, each within the tolerance of its observed line.
"""
import math
import os
import sys

try:
    import numpy as np
except ImportError:
    print("python3-numpy is needed", file=sys.stderr)
    sys.exit(77)

import example_support as ex

NAME = "supercell"
CELL = (4.830, 5.7603, 4.994, 90.0, 91.14, 90.0)
K = np.array([-0.214, 0.5, 0.457])
K_IN_BOX = np.array([0.214, 0.5, 0.543])   # -K, less the node (0, 1, 1)
LAMBDA, TOLERANCE, LINES = 2.52, 0.05, 12


def reciprocal_metric():
    a, b, c = CELL[:3]
    al, be, ga = np.radians(CELL[3:])
    g = np.array([[a * a, a * b * math.cos(ga), a * c * math.cos(be)],
                  [a * b * math.cos(ga), b * b, b * c * math.cos(al)],
                  [a * c * math.cos(be), b * c * math.cos(al), c * c]])
    return np.linalg.inv(g)


def two_theta(q):
    s = math.sqrt(q @ reciprocal_metric() @ q)
    return 2 * math.degrees(math.asin(LAMBDA * s / 2))


def satellites():
    h = np.array(np.meshgrid(*[np.arange(-4, 5)] * 3)).reshape(3, -1).T
    gs = reciprocal_metric()
    d_star = set()
    for sign in (1, -1):
        q = h + sign * K
        d_star |= set(np.round(np.sqrt(np.einsum("ij,jk,ik->i", q, gs, q)), 8))
    tt = sorted(2 * math.degrees(math.asin(LAMBDA * s / 2)) for s in d_star if 0 < LAMBDA * s / 2 < 1)
    merged = []
    for t in tt:
        if not merged or t - merged[-1] > 0.05:
            merged.append(t)
    return [round(t, 3) for t in merged[:LINES]]


def sat_file():
    lines = ["MnWO4 incommensurate magnetic satellites, k = (-0.214, 1/2, 0.457)",
             "! NOBS  TOL(degrees)  Nsol  Idat(1: 2theta)  Ind  Kvt(1: propagation vector)",
             "%d  %.2f  5  1  2  1" % (LINES, TOLERANCE),
             "! a b c alpha beta gamma lambda",
             "%.4f %.4f %.4f %.2f %.2f %.2f %.2f" % (CELL + (LAMBDA,))]
    lines += ["%.3f" % t for t in satellites()]
    lines += ["! Lattice_Type (1: P)  Harmonics",
              "1 0",
              "! axe x=y z=0 y=z x=0 x=z y=0 Conditions (1: the ranges below)",
              "0 0 0 0 0 0 0 1",
              "! Kx_min Kx_max Ky_min Ky_max Kz_min Kz_max",
              "0.20 0.25 0.50 0.50 0.50 0.60",
              "! ndiv_a ndiv_b ndiv_c",
              "50 1 100",
              "! R_admis (%)",
              "5.0"]
    return "\n".join(lines) + "\n"


def make_files():
    # The one line typed: the Enter of the closing message.
    return {"mnwo4.sat": sat_file(), "answers.txt": "\n"}


def run_checks(work, programs):
    session, = programs
    window = ex.run([session, "supercell", "answers.txt", "mnwo4.sat"], work)
    sup = open(os.path.join(work, "mnwo4.sup")).read().splitlines()
    faults = []
    at = next((i for i, l in enumerate(sup) if l.startswith(" => List of the best")), None)
    if at is None:
        return ["mnwo4.sup lists no solution; the window ends with:\n" + "\n".join(window.splitlines()[-8:])]
    k = np.array([float(v) for v in sup[at + 3].split()[:3]])
    if not np.allclose(k, K_IN_BOX, atol=6e-5):
        faults.append("best k %s, the satellites were made with %s (%s in the box)" % (k, K, K_IN_BOX))
    at = next(i for i, l in enumerate(sup) if l.startswith("     H  K  L   n"))
    listed = []
    for l in sup[at + 2:]:
        if not l.strip():
            break
        listed.append([float(v) for v in l.split()[:9]])
    obs = satellites()
    if [r[7] for r in listed] != [round(t, 4) for t in obs]:
        faults.append("satellites listed at %s, made at %s" % ([r[7] for r in listed], obs))
    for r in listed:
        calc = two_theta(np.array(r[:3]) - k)
        if abs(calc - r[6]) > 6e-4 or abs(r[7] - calc) > TOLERANCE:
            faults.append("satellite of %s: 2theta(cal) %.4f, numpy %.4f, observed %.4f" % (r[:3], r[6], calc, r[7]))
    if "==> Results stored in the mnwo4.sup file" not in window:
        faults.append("the window does not end with the results line")
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))

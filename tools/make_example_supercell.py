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
from make_example_vectrix import best_solution, satellite_faults, satellite_positions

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


def satellites():
    return satellite_positions(K, reciprocal_metric(), LAMBDA, LINES)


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
    sup = os.path.join(work, "mnwo4.sup")
    if " => List of the best" not in open(sup).read():
        return ["mnwo4.sup lists no solution; the window ends with:\n" + "\n".join(window.splitlines()[-8:])]
    k, listed = best_solution(sup)
    faults = []
    if not np.allclose(k, K_IN_BOX, atol=6e-5):
        faults.append("best k %s, the satellites were made with %s (%s in the box)" % (k, K, K_IN_BOX))
    obs = satellites()
    if len(listed) != len(obs) or not np.allclose(listed[:, 7], obs, atol=6e-4):
        return faults + ["satellites listed at %s, made at %s" % (listed[:, 7] if len(listed) else [], obs)]
    faults += satellite_faults(listed, k, reciprocal_metric(), LAMBDA, TOLERANCE)
    if "==> Results stored in the mnwo4.sup file" not in window:
        faults.append("the window does not end with the results line")
    return faults


if __name__ == "__main__":
    sys.exit(ex.main(NAME, make_files, run_checks))

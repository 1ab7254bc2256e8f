#!/usr/bin/env python3
"""Distances and angles of restraints under all 36 operators of the codes,
with translations, computed by numpy in the cell's metric tensor; runs the
restraint test of the cycle test program on the cases:
    restraints.py <korvel_cycle_tests>
Exits 77 (skipped) when numpy is missing.
"""
import os
import sys

from case_file import put, run_on_cases

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
except ImportError:
    sys.exit(77)

# The operator codes' rotations (images of x, y, z); 1-24 cubic, 25-36 hexagonal.
TEXTS = ("x,y,z -x,-y,z -x,y,-z x,-y,-z z,x,y z,-x,-y -z,-x,y -z,x,-y y,z,x -y,z,-x y,-z,-x -y,-z,x "
         "y,x,-z -y,-x,-z y,-x,z -y,x,z x,z,-y -x,z,y -x,-z,-y x,-z,y z,y,-x z,-y,x -z,y,x -z,-y,-x "
         "x,y,z -y,x-y,z -x+y,-x,z -x,-y,z y,-x+y,z x-y,x,z y,x,-z x-y,-y,-z -x,-x+y,-z -y,-x,-z "
         "-x+y,y,-z x,x-y,-z").split()


def matrix(text):
    """Row i: the coefficients of x, y, z in the i-th image."""
    unit = ({"x": 1, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}, {"x": 0, "y": 0, "z": 1})
    return np.array([[eval(part, {}, u) for u in unit] for part in text.split(",")], dtype=float)


def rotation(code):
    r = matrix(TEXTS[abs(code) - 1])
    return -r if code < 0 else r


def metric(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = np.cos(np.radians([al, be, ga]))
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = np.random.default_rng(20261219)

    def write_cases(folder):
        cells = [(5.1, 6.3, 7.2, 81.0, 97.0, 104.0), (4.2, 4.2, 6.9, 90.0, 90.0, 120.0), (5.4, 5.4, 5.4, 90.0, 90.0, 90.0)]
        for n, cell in enumerate(cells):
            G = metric(cell)
            x = rng.uniform(0.0, 1.0, (3, 3))
            ops, dist, angle = [], [], []
            first = 25 if n == 1 else 1
            for k in range(first, first + (12 if n == 1 else 24)):
                for sign in (1, -1):
                    kb, kc = sign * k, -sign * (first + (k - first + 5) % (12 if n == 1 else 24))
                    tb = rng.integers(-1, 2, 3).astype(float)
                    tc = rng.integers(-1, 2, 3).astype(float)
                    xb = rotation(kb) @ x[1] + tb
                    xc = rotation(kc) @ x[2] + tc
                    u, v = x[0] - xb, xc - xb
                    dist.append(np.sqrt(u @ G @ u))
                    cosp = (u @ G @ v) / np.sqrt((u @ G @ u) * (v @ G @ v))
                    angle.append(np.degrees(np.arccos(np.clip(cosp, -1, 1))))
                    ops += [kb, kc, *tb, *tc]
            with open(os.path.join(folder, "case%d" % n), "w") as out:
                put(out, "cell", cell)
                put(out, "x", np.float32(x).astype(float))
                put(out, "ops", ops)
                put(out, "dist", dist, 12)
                put(out, "angle", angle, 12)

    return run_on_cases(sys.argv[1], "KORVEL_RESTRAINT_CASES", "Restraints.*AgainstNumpy", write_cases)


if __name__ == "__main__":
    sys.exit(main())

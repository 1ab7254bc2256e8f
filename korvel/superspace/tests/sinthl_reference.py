#!/usr/bin/env python3
"""sin(theta)/lambda of main reflections and satellites against numpy, with
the reciprocal metric built from gemmi's reciprocal cell; writes the cases
and runs the SinthlReference test of the superspace test program on them:
    sinthl_reference.py <korvel_superspace_tests>
Exits 77 (skipped) when numpy or gemmi is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    import gemmi
except ImportError:
    sys.exit(77)

CELLS = [(5.1, 6.3, 7.2, 90.0, 101.0, 90.0), (9.8, 10.4, 4.7, 95.5, 88.0, 119.0), (4.0, 4.0, 11.0, 90.0, 90.0, 120.0)]
QVECS = [((0.13, 0.0, 0.31), (0.0, 0.25, 0.0)), ((0.5, 0.0, 0.0), (0.1, 0.2, 0.3)), ((1 / 3, 1 / 3, 0.0), (0.0, 0.0, 0.45))]


def reciprocal_metric(cell):
    r = gemmi.UnitCell(*cell).reciprocal()
    ca, cb, cg = (np.cos(np.radians(x)) for x in (r.alpha, r.beta, r.gamma))
    return np.array([[r.a * r.a, r.a * r.b * cg, r.a * r.c * cb],
                     [r.a * r.b * cg, r.b * r.b, r.b * r.c * ca],
                     [r.a * r.c * cb, r.b * r.c * ca, r.c * r.c]])


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = np.random.default_rng(151)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "sinthl_cases.txt")
        with open(path, "w") as out:
            for cell, (q1, q2) in zip(CELLS, QVECS):
                g = reciprocal_metric(cell)
                for _ in range(40):
                    hkl = rng.integers(-6, 7, 3)
                    m = rng.integers(-2, 3, 2)
                    v = hkl + m[0] * np.array(q1) + m[1] * np.array(q2)
                    s = 0.5 * np.sqrt(v @ g @ v)
                    fields = list(cell) + list(q1) + list(q2) + list(hkl) + list(m) + [s]
                    out.write(" ".join("%.12g" % x for x in fields) + "\n")
        env = dict(os.environ, KORVEL_SSG_SINTHL_CASES=path)
        return unattended.call([sys.argv[1], "--gtest_filter=SsgReflections.SinthlReference"], env=env)


if __name__ == "__main__":
    sys.exit(main())

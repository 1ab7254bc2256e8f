#!/usr/bin/env python3
"""The standard deviation of a moment's modulus (components along the cell
axes, full 3 x 3 covariance) against a Monte-Carlo propagation (numpy, 2 x
10^5 samples); runs the moment-modulus test of the update test program on
the cases:
    moment_modulus.py <korvel_update_tests>
Exits 77 (skipped) when numpy is missing.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cycle", "tests"))
from case_file import put, run_on_cases  # noqa: E402

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
except ImportError:
    sys.exit(77)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = np.random.default_rng(20261219)

    def write_cases(folder):
        cells = [(4.0, 4.0, 4.0, 90.0, 90.0, 90.0), (5.1, 6.3, 7.2, 81.0, 97.0, 104.0), (4.2, 4.2, 6.9, 90.0, 90.0, 120.0)]
        for n, cell in enumerate(cells):
            ca, cb, cg = np.cos(np.radians(cell[3:]))
            G = np.array([[1, cg, cb], [cg, 1, ca], [cb, ca, 1]])
            R = rng.uniform(-3, 3, 3)
            L = rng.normal(size=(3, 3)) * 0.03
            cov = L @ L.T + np.eye(3) * 1e-4
            s = rng.multivariate_normal(R, cov, 200000)
            mod = np.sqrt(np.einsum("ni,ij,nj->n", s, G, s))
            with open(os.path.join(folder, "case%d" % n), "w") as out:
                put(out, "cell", cell)
                put(out, "R", np.float32(R).astype(float))
                put(out, "cov", np.float32(cov).astype(float))
                put(out, "sigma", [mod.std()])
                put(out, "modulus", [np.sqrt(R @ G @ R)])

    return run_on_cases(sys.argv[1], "KORVEL_MOMENT_CASES", "Mag_Write_Test.*AgainstNumpy", write_cases)


if __name__ == "__main__":
    sys.exit(main())

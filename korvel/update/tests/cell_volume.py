#!/usr/bin/env python3
"""The cell-volume deviation propagated through V = 1/sqrt(det G*) against a
Monte-Carlo propagation (numpy, 10^5 samples of A..F from their covariance)
for a cubic, a hexagonal and a monoclinic phase, with the coefficients tied
as the Laue class ties them; runs the Cell_Volume tests of the update test
program on the cases:
    cell_volume.py <korvel_update_tests>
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


def metric(a, b, c, al, be, ga):
    """A, B, C, D (kl), E (hl), F (hk) of 1/d^2 for a direct cell."""
    ca, cb, cg = (np.cos(np.radians(x)) for x in (al, be, ga))
    G = np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])
    R = np.linalg.inv(G)
    return np.array([R[0, 0], R[1, 1], R[2, 2], 2 * R[1, 2], 2 * R[0, 2], 2 * R[0, 1]])


def volumes(samples):
    A, B, C, D, E, F = samples.T
    det = A * B * C + D * E * F / 4 - (A * D * D + B * E * E + C * F * F) / 4
    return 1 / np.sqrt(det)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = np.random.default_rng(20261219)
    cases = []
    # Cubic: one parameter drives A, B and C.
    g = metric(5.43, 5.43, 5.43, 90, 90, 90)
    J = np.zeros((6, 1)); J[0:3, 0] = 1
    cases.append(("cubic", g, J, np.array([[(3e-4 * g[0]) ** 2]])))
    # Hexagonal: A = B = F one parameter, C another.
    g = metric(3.21, 3.21, 5.21, 90, 90, 120)
    J = np.zeros((6, 2)); J[[0, 1, 5], 0] = 1; J[2, 1] = 1
    s = np.array([2e-4 * g[0], 3e-4 * g[2]])
    cases.append(("hexagonal", g, J, np.outer(s, s) * np.array([[1, -0.4], [-0.4, 1]])))
    # Monoclinic (b unique): A, B, C and E free, correlated.
    g = metric(9.1, 6.2, 7.7, 90, 103.5, 90)
    J = np.zeros((6, 4)); J[0, 0] = J[1, 1] = J[2, 2] = J[4, 3] = 1
    s = 3e-4 * np.abs(g[[0, 1, 2, 4]])
    corr = np.array([[1, 0.2, 0.1, 0.5], [0.2, 1, 0.1, 0.0], [0.1, 0.1, 1, 0.4], [0.5, 0.0, 0.4, 1]])
    cases.append(("monoclinic", g, J, np.outer(s, s) * corr))

    def write_cases(folder):
        for name, g, J, P in cases:
            cov = J @ P @ J.T
            p = rng.multivariate_normal(np.zeros(len(P)), P, 100000)
            sigma = volumes(g + p @ J.T).std()
            with open(os.path.join(folder, name + ".txt"), "w") as out:
                put(out, "metric", g, digits=12)
                put(out, "cov", cov.T, digits=12)
                put(out, "sigma", sigma, digits=12)

    return run_on_cases(sys.argv[1], "KORVEL_VOLUME_CASES", "Cell_Volume.*", write_cases)


if __name__ == "__main__":
    sys.exit(main())

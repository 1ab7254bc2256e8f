#!/usr/bin/env python3
"""Cell lengths and angles from the reciprocal metric against gemmi.UnitCell,
and their standard deviations against a Monte-Carlo propagation (numpy, 10^5
samples of A..F from their covariance); runs the CellCovariance tests of the
cycle test program on the cases:
    cell_covariance.py <korvel_cycle_tests>
Exits 77 (skipped) when numpy or gemmi is missing.
"""
import os
import sys

from case_file import put, run_on_cases

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
    import gemmi
except ImportError:
    sys.exit(77)


def metric(cell):
    r = cell.reciprocal()
    ca, cb, cg = (np.cos(np.radians(x)) for x in (r.alpha, r.beta, r.gamma))
    return np.array([r.a**2, r.b**2, r.c**2, 2 * r.b * r.c * ca, 2 * r.a * r.c * cb, 2 * r.a * r.b * cg])


def cell_of(g):
    """The direct cell of the reciprocal metric, through gemmi."""
    A, B, C, D, E, F = g
    a, b, c = np.sqrt(A), np.sqrt(B), np.sqrt(C)
    al = np.degrees(np.arccos(D / (2 * b * c)))
    be = np.degrees(np.arccos(E / (2 * a * c)))
    ga = np.degrees(np.arccos(F / (2 * a * b)))
    d = gemmi.UnitCell(a, b, c, al, be, ga).reciprocal()
    return np.array([d.a, d.b, d.c, d.alpha, d.beta, d.gamma])


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = np.random.default_rng(20261219)

    def write_cases(folder):
        for n, cell in enumerate([(5.1, 6.3, 7.2, 81.0, 97.0, 104.0), (9.8, 10.4, 4.7, 95.5, 88.0, 119.0)]):
            g = metric(gemmi.UnitCell(*cell))
            s = 2e-4 * np.abs(g).max() * rng.uniform(0.5, 1.5, 6)
            corr = np.eye(6) + 0.3 * (np.ones((6, 6)) - np.eye(6)) * rng.uniform(-1, 1, (6, 6))
            corr = (corr + corr.T) / 2
            w, v = np.linalg.eigh(corr)
            corr = v @ np.diag(np.maximum(w, 0.05)) @ v.T
            dn = np.sqrt(np.diag(corr))
            cov = np.outer(s, s) * corr / np.outer(dn, dn)
            samples = rng.multivariate_normal(g, cov, 100000)

            # Vectorised direct cells of the samples.
            A, B, C, D, E, F = samples.T
            G = np.empty((len(samples), 3, 3))
            G[:, 0, 0], G[:, 1, 1], G[:, 2, 2] = A, B, C
            G[:, 1, 2] = G[:, 2, 1] = D / 2
            G[:, 0, 2] = G[:, 2, 0] = E / 2
            G[:, 0, 1] = G[:, 1, 0] = F / 2
            Gd = np.linalg.inv(G)
            L = np.sqrt(np.stack([Gd[:, 0, 0], Gd[:, 1, 1], Gd[:, 2, 2]], axis=1))
            ang = np.degrees(np.arccos(np.stack([Gd[:, 1, 2] / (L[:, 1] * L[:, 2]), Gd[:, 0, 2] / (L[:, 0] * L[:, 2]),
                                                 Gd[:, 0, 1] / (L[:, 0] * L[:, 1])], axis=1)))
            sigma = np.concatenate([L.std(axis=0), ang.std(axis=0)])
            with open(os.path.join(folder, "cell_%d.txt" % n), "w") as out:
                put(out, "metric", g, digits=12)
                put(out, "cov", cov.T, digits=12)
                put(out, "cell", cell_of(g), digits=12)
                put(out, "sigma", sigma, digits=12)

    return run_on_cases(sys.argv[1], "KORVEL_CELL_CASES", "CellCovariance.*", write_cases)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the Fourier filter, the correlation listing and the crystal
components of a moment against numpy.

Writes cases (inputs and numpy's answers) to a scratch folder and runs the
NumpyReference tests of the output test program on them:
    numpy_reference.py <korvel_output_tests>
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


def padded_length(n, w):
    target = int(np.float64(n) + 2.0 * np.float64(np.float32(w)))
    m = 2
    while m < target:
        m *= 2
    return m


def filter_cases(folder, rng):
    for k, (n, w) in enumerate([(100, 10.0), (126, 1.0), (1000, 37.5), (4000, 3.0), (20000, 100.0), (513, 0.0)]):
        m = padded_length(n, w)
        y = rng.standard_normal(n).astype(np.float32) * 10.0 + 50.0
        pad = np.zeros(m)
        pad[:n] = y
        kk = np.arange(m // 2 + 1)
        weight = np.maximum(0.0, 1.0 - (kk * np.float64(np.float32(w)) / m) ** 2)
        filtered = np.fft.irfft(np.fft.rfft(pad) * weight, m)[:n]
        with open(os.path.join(folder, "filter_%d.txt" % k), "w") as out:
            out.write("n %d\nw %.9g\nm %d\n" % (n, w, m))
            put(out, "y", y)
            put(out, "filtered", filtered)


def correlation_cases(folder, rng):
    # Correlated observations: the covariance and numpy's correlation of them.
    for k, n in enumerate([6, 12, 30]):
        mix = rng.standard_normal((n, n)) * (rng.uniform(size=(n, n)) < 0.3) + np.eye(n)
        obs = mix @ rng.standard_normal((n, 400))
        obs *= 10.0 ** rng.uniform(-3, 3, n)[:, None]
        cov = np.cov(obs).astype(np.float32)
        with open(os.path.join(folder, "correlation_%d.txt" % k), "w") as out:
            out.write("n %d\n" % n)
            put(out, "cov", cov.T)   # column by column
            put(out, "corr", np.corrcoef(obs).T)


def moment_cases(folder, rng):
    # A triclinic cell built by numpy (c along z, b in the y-z plane); the
    # crystal components are the fractional components times the lengths.
    a, b, c = 5.1, 6.3, 7.7
    al, be, ga = np.radians([78.0, 95.5, 112.0])
    cv = np.array([0.0, 0.0, c])
    bv = b * np.array([0.0, np.sin(al), np.cos(al)])
    ax = np.cos(be)
    ay = (np.cos(ga) - np.cos(al) * np.cos(be)) / np.sin(al)
    av = a * np.array([np.sqrt(1.0 - ax * ax - ay * ay), ay, ax])
    basis = np.column_stack([av, bv, cv])
    to_fractional = np.linalg.inv(basis)
    lengths = np.array([a, b, c])
    for k in range(4):
        m, phi, theta = rng.uniform(0.5, 5.0), rng.uniform(0.0, 360.0), rng.uniform(0.0, 180.0)
        p, t = np.radians(phi), np.radians(theta)
        v = m * np.array([np.sin(t) * np.cos(p), np.sin(t) * np.sin(p), np.cos(t)])
        with open(os.path.join(folder, "moment_%d.txt" % k), "w") as out:
            put(out, "angles", [m, phi, theta])
            put(out, "matrix", to_fractional)   # row by row
            put(out, "lengths", lengths)
            put(out, "components", lengths * (to_fractional @ v))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = np.random.default_rng(20261219)

    def write_cases(folder):
        filter_cases(folder, rng)
        correlation_cases(folder, rng)
        moment_cases(folder, rng)

    return run_on_cases(sys.argv[1], "KORVEL_OUTPUT_CASES", "NumpyReference.*", write_cases)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A synthetic constant-wavelength powder pattern for the fitter's checks:
five pseudo-Voigt peaks with Caglioti widths and their Kalpha2 companions,
a sloping background and Poisson counting noise from a fixed seed.

    gen_spectrel_synthetic.py <out.xy> <truth.txt>

out.xy holds "x y sigma" lines; truth.txt one "peak position area" line a
peak (the area of the doublet, both components) and a "uvw U V W eta0"
line."""
import sys

import numpy as np

LAMBDA1, LAMBDA2, RATIO = 1.540598, 1.544390, 0.5
U, V, W, ETA0 = 0.02, -0.01, 0.02, 0.3
PEAKS = [(22.3, 3000.0), (35.7, 1800.0), (48.1, 2500.0), (61.9, 1200.0), (77.4, 2000.0)]
SEED = 20261220


def pseudo_voigt(x, x0, area, eta):
    t = np.tan(np.radians(x0 / 2))
    h = np.sqrt(U * t * t + V * t + W)
    d = (x - x0) / h
    g = 2 * np.sqrt(np.log(2) / np.pi) / h * np.exp(-4 * np.log(2) * d * d)
    lor = 2 / (np.pi * h) / (1 + 4 * d * d)
    return area * (eta * lor + (1 - eta) * g)


def pattern():
    x = np.round(np.arange(15.0, 85.0 + 1e-9, 0.02), 6)
    y = 80.0 + 0.4 * (x - 15.0)
    for x0, area in PEAKS:
        y = y + pseudo_voigt(x, x0, area, ETA0)
        x2 = 2 * np.degrees(np.arcsin(LAMBDA2 / LAMBDA1 * np.sin(np.radians(x0 / 2))))
        y = y + pseudo_voigt(x, x2, RATIO * area, ETA0)
    return x, np.random.default_rng(SEED).poisson(y).astype(float)


def main():
    x, y = pattern()
    with open(sys.argv[1], "w") as f:
        for a, b in zip(x, y):
            f.write(f"{a:.4f} {b:.1f} {max(np.sqrt(b), 1.0):.6f}\n")
    with open(sys.argv[2], "w") as f:
        for x0, area in PEAKS:
            f.write(f"peak {x0} {area * (1 + RATIO)}\n")
        f.write(f"uvw {U} {V} {W} {ETA0}\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the test patterns of the embedded constant-wavelength peak fit
(numpy, fixed seed, Poisson counts, sigma = sqrt(counts) in the third
column):

  pattern_a.dat  one wavelength, three pseudo-Voigt peaks of their own
                 position, area, width and eta on a straight background;
  pattern_b.dat  a Cu Kalpha1/Kalpha2 doublet (ratio 0.5) of ten peaks from
                 20 to 120 degrees, Caglioti U, V, W and eta = Eta0 + X 2theta.

Each file starts with a title line; the true values are in TRUE_A / TRUE_B.
Usage: gen_quenta_patterns.py [--check]
With --check the files are compared with the committed ones (exit 1 when one
differs); 77 when numpy is missing."""
import math
import pathlib
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is not installed (Debian package python3-numpy)")
    sys.exit(77)

OUT = pathlib.Path(__file__).resolve().parent.parent / "spectrel2006" / "tests" / "data" / "quenta"
LAMBDA1, LAMBDA2, RATIO = 1.540560, 1.544390, 0.5

# (a): background a0 + a1 (x - 20); peaks (position, area, fwhm, eta).
TRUE_A = {
    "range": (20.0, 50.0, 0.02),
    "background": (100.0, 2.0),
    "peaks": [(28.0, 3000.0, 0.25, 0.3), (35.0, 5000.0, 0.30, 0.5), (42.0, 2000.0, 0.35, 0.7)],
}
# (b): background a0 + a1 (x - 15); U, V, W, Eta0, X; peaks (position, area).
TRUE_B = {
    "range": (15.0, 125.0, 0.02),
    "background": (50.0, 0.3),
    "uvw": (0.02, -0.01, 0.01),
    "eta": (0.3, 0.002),
    "peaks": [(22.5 + 10.0 * k, a) for k, a in enumerate((1500, 4000, 2500, 5000, 1800, 3500, 2200, 3000, 1200, 2600))],
}


def pseudo_voigt(x, x0, area, fwhm, eta):
    g = 2.0 * math.sqrt(math.log(2.0) / math.pi) / fwhm * np.exp(-4.0 * math.log(2.0) * ((x - x0) / fwhm) ** 2)
    lo = 2.0 / (math.pi * fwhm) / (1.0 + 4.0 * ((x - x0) / fwhm) ** 2)
    return area * (eta * lo + (1.0 - eta) * g)


def caglioti(tth, u, v, w):
    t = math.tan(math.radians(tth / 2.0))
    return math.sqrt((u * t + v) * t + w)


def pattern_a():
    lo, hi, step = TRUE_A["range"]
    x = lo + step * np.arange(int(round((hi - lo) / step)) + 1)
    a0, a1 = TRUE_A["background"]
    mean = a0 + a1 * (x - lo)
    for pos, area, fwhm, eta in TRUE_A["peaks"]:
        mean += pseudo_voigt(x, pos, area, fwhm, eta)
    return x, mean


def ka2_position(tth):
    return 2.0 * math.degrees(math.asin(LAMBDA2 / LAMBDA1 * math.sin(math.radians(tth / 2.0))))


def pattern_b():
    lo, hi, step = TRUE_B["range"]
    x = lo + step * np.arange(int(round((hi - lo) / step)) + 1)
    a0, a1 = TRUE_B["background"]
    u, v, w = TRUE_B["uvw"]
    e0, ex = TRUE_B["eta"]
    mean = a0 + a1 * (x - lo)
    for pos, area in TRUE_B["peaks"]:
        for p, share in ((pos, 1.0 / (1.0 + RATIO)), (ka2_position(pos), RATIO / (1.0 + RATIO))):
            mean += pseudo_voigt(x, p, area * share, caglioti(p, u, v, w), e0 + ex * p)
    return x, mean


def text(title, x, mean, seed):
    y = np.random.default_rng(seed).poisson(mean).astype(int)
    lines = [title]
    for xi, yi in zip(x, y):
        lines.append(f"{xi:10.3f} {yi:8d} {math.sqrt(max(yi, 1)):10.4f}")
    return "\n".join(lines) + "\n"


def files():
    return {
        "pattern_a.dat": text("Quenta test pattern (a) seed 11", *pattern_a(), 11),
        "pattern_b.dat": text("Quenta test pattern (b) seed 12", *pattern_b(), 12),
    }


def main():
    check = "--check" in sys.argv[1:]
    bad = 0
    for name, body in files().items():
        path = OUT / name
        if check:
            if not path.exists() or path.read_text() != body:
                print(f"{path} differs from the generator")
                bad = 1
        else:
            OUT.mkdir(parents=True, exist_ok=True)
            path.write_text(body)
    return bad


if __name__ == "__main__":
    sys.exit(main())

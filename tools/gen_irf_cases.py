#!/usr/bin/env python3
"""Reference widths of the resolution interpolation, computed with numpy.

Writes korvel/resolution/tests/data/irf_interpolation_cases.txt: for the
analytic resolution laws (Res 1, 2, 3 and the pseudo-Voigt form -1) the
Gaussian term HG^2 and the Lorentzian width HL over 2theta from 5 to 160
degrees, and for the look-up tables (a 2theta table of half widths and a
d-spacing table of time-of-flight values) the values numpy.interp gives.

  gen_irf_cases.py          write the file
  gen_irf_cases.py --check  compare with the committed file
"""
import os
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "korvel", "resolution", "tests", "data", "irf_interpolation_cases.txt")

# U V W X Y Z of the analytic laws; for Res -1 X is eta0 and Y its slope.
UVWXYZ = {1: (0.0123, -0.0087, 0.0064, 0.0213, 0.0031, 0.0011),
          2: (0.0123, -0.0087, 0.0064, 0.00021, 0.0031, 0.0011),
          3: (0.0000021, 0.000087, 0.0064, 0.00021, 0.0031, 0.0011),
          -1: (0.0123, -0.0087, 0.0064, 0.25, 0.002, 0.0)}

# A 2theta table of Gaussian and Lorentzian half widths (Res 4).
TABLE_2T = [(10.0, 0.040, 0.010), (30.0, 0.052, 0.018), (60.0, 0.071, 0.026),
            (95.0, 0.098, 0.041), (130.0, 0.142, 0.063), (155.0, 0.210, 0.095)]
# A d-spacing table: d, sigma^2, gamma, alpha, beta, shift.
TABLE_D = [(0.40, 9.1, 0.8, 0.31, 0.051, -1.2), (0.75, 14.6, 1.3, 0.22, 0.043, -0.4),
           (1.10, 25.3, 2.1, 0.17, 0.036, 0.3), (1.80, 52.7, 3.6, 0.12, 0.030, 1.1),
           (2.60, 98.4, 5.2, 0.09, 0.026, 2.0), (3.50, 170.2, 7.9, 0.07, 0.022, 2.6)]


def pv_to_voigt(fwhm, eta):
    """Gaussian and Lorentzian widths of the Voigt with the FWHM and integral
    breadth of a pseudo-Voigt (the published polynomial of the conversion)."""
    a = 2.0 * (eta / np.pi + (1.0 - eta) / 2.1289341)
    b = fwhm / a
    if a < 0.63661975:
        return 2.0 * b / 2.1289341, 0.0
    hg = 2.0 * b * ((1.8706 * a - 2.2043) * a + 0.642 + 1.4187 * np.sqrt(a - 0.63661975)) / 2.1289341
    hl = 0.63661975 * b * ((-1.7756 * a - 0.4803) * a + 2.0207)
    return hg, hl


def analytic(res, s, t2, t, c):
    u, v, w, x, y, z = UVWXYZ[res]
    if res == 1:
        return u * t2 + v * t + w, x * t + y / c + z
    if res == 2:
        return u * t2 + v * t + w, (x * s + y) * s + z
    if res == 3:
        return (u * s + v) * s + w, (x * s + y) * s + z
    hg, hl = pv_to_voigt(np.sqrt(u * t2 + v * t + w), x + y * s)
    return hg * hg, hl


def main():
    lines = ["# Res 1, 2, 3, -1: res U V W X Y Z, then rows: res s t2 t c GGI CCI"]
    for res, p in UVWXYZ.items():
        lines.append("law %d %s" % (res, " ".join("%.9g" % q for q in p)))
    for res in UVWXYZ:
        for s in np.linspace(5.0, 160.0, 32):
            th = np.radians(s / 2.0)
            t, c = np.tan(th), np.cos(th)
            g, l = analytic(res, s, t * t, t, c)
            lines.append("cw %d %.9g %.9g %.9g %.9g %.9g %.9g" % (res, s, t * t, t, c, g, l))
    lines.append("# 2theta table rows: x G L; then queries: s GGI CCI (G interpolated, then squared)")
    for row in TABLE_2T:
        lines.append("row2t %s" % " ".join("%.9g" % q for q in row))
    x, g, l = (np.array(col) for col in zip(*TABLE_2T))
    for s in [2.0, 10.0, 17.5, 30.0, 44.4, 77.0, 129.9, 155.0, 170.0]:
        lines.append("q2t %.9g %.9g %.9g" % (s, np.interp(s, x, g) ** 2, np.interp(s, x, l)))
    lines.append("# d table rows: d sigma2 gamma alpha beta shift; queries: d and the five interpolated")
    for row in TABLE_D:
        lines.append("rowd %s" % " ".join("%.9g" % q for q in row))
    cols = [np.array(col) for col in zip(*TABLE_D)]
    for d in [0.2, 0.40, 0.61, 1.10, 1.43, 2.2, 3.49, 3.50, 5.0]:
        lines.append("qd %.9g %s" % (d, " ".join("%.9g" % np.interp(d, cols[0], c) for c in cols[1:])))
    return write_or_check(OUT, "\n".join(lines) + "\n", "numpy's interpolation and the resolution laws")


if __name__ == "__main__":
    sys.exit(main())

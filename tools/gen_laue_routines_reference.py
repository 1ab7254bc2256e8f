#!/usr/bin/env python3
"""Wavelength curves of a Laue pattern and the correction curve of a pattern
from numpy, the reference of korvel's Laue routine tests
(korvel/single_crystal/laue).

The band 0.8..2.0 A, normalised at 1.2 A. numpy's Chebyshev series
(numpy.polynomial.chebyshev.chebval, by its recurrence) of five coefficients
c1..c5 without the constant term gives S(lambda) = f(x) - f(x0), x the band
variable 2 (lambda - 1.4) / 1.2, and the flux exp(-S). A tabulated spectrum
of six points is interpolated with numpy.interp inside its range. A
correction curve is given as a table of five points (numpy.interp inside
the table, the end intervals continued) and as a polynomial of four
coefficients (numpy.polynomial.polynomial.polyval).

Output: korvel/single_crystal/laue/tests/data/laue_routines.txt, lines
"cheb c1..c5", "sum lambda S flux", "table x.. / y..", "flux lambda value",
"corrtable x.. / y..", "corr x value", "poly c1..c4", "polyval x value".
With --check the file is rebuilt in memory and compared with the
committed one.
"""
import os
import sys

try:
    import numpy as np
    from numpy.polynomial import chebyshev, polynomial
except ImportError:
    print("python3-numpy is not installed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "korvel", "single_crystal", "laue", "tests", "data", "laue_routines.txt")
LMIN, LMAX, LNORM = 0.8, 2.0, 1.2
CHEB = [0.4, -0.25, 0.1, 0.05, -0.02]
TABLE_X = [0.8, 1.0, 1.25, 1.5, 1.8, 2.0]
TABLE_Y = [0.6, 1.1, 1.45, 1.3, 0.9, 0.5]
CORR_X = [10.0, 30.0, 60.0, 90.0, 120.0]
CORR_Y = [1.2, 1.05, 0.97, 0.93, 0.9]
POLY = [1.1, -0.004, 3.0e-5, -1.0e-7]


def band(lam):
    return 2.0 * (lam - 0.5 * (LMIN + LMAX)) / (LMAX - LMIN)


def main():
    lines = ["# made by tools/gen_laue_routines_reference.py (python3-numpy)",
             "cheb " + " ".join("%.6g" % c for c in CHEB)]
    coef = [0.0] + CHEB
    for lam in np.linspace(LMIN, LMAX, 13):
        s = chebyshev.chebval(band(lam), coef) - chebyshev.chebval(band(LNORM), coef)
        lines.append("sum %.6f %.9f %.9f" % (lam, s, np.exp(-s)))
    lines.append("table " + " ".join("%.6g" % v for v in TABLE_X) + " / " + " ".join("%.6g" % v for v in TABLE_Y))
    for lam in [0.8, 0.93, 1.0, 1.17, 1.25, 1.49, 1.66, 1.95, 2.0]:
        lines.append("flux %.6f %.9f" % (lam, np.interp(lam, TABLE_X, TABLE_Y)))
    lines.append("corrtable " + " ".join("%.6g" % v for v in CORR_X) + " / " + " ".join("%.6g" % v for v in CORR_Y))
    for x in [5.0, 10.0, 22.5, 60.0, 100.0, 120.0, 130.0]:
        # numpy.interp holds the end values: the curve continues the end intervals.
        if x < CORR_X[0]:
            y = CORR_Y[0] + (x - CORR_X[0]) * (CORR_Y[1] - CORR_Y[0]) / (CORR_X[1] - CORR_X[0])
        elif x > CORR_X[-1]:
            y = CORR_Y[-1] + (x - CORR_X[-1]) * (CORR_Y[-1] - CORR_Y[-2]) / (CORR_X[-1] - CORR_X[-2])
        else:
            y = np.interp(x, CORR_X, CORR_Y)
        lines.append("corr %.6f %.9f" % (x, y))
    lines.append("poly " + " ".join("%.6g" % c for c in POLY))
    for x in [0.0, 15.0, 50.0, 100.0, 150.0]:
        lines.append("polyval %.6f %.9f" % (x, polynomial.polyval(x, POLY)))
    lines.append("end")
    return write_or_check(TARGET, "\n".join(lines) + "\n", "numpy's curves")


if __name__ == "__main__":
    sys.exit(main())

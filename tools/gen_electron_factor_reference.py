#!/usr/bin/env python3
"""Electron scattering factors by the Mott-Bethe formula, the reference of
the electron branch of korvel's scattering-factor rule.

fe(s) = C (Z - fx(s)) / s^2 with C = 1 / (8 pi^2 a0), a0 the Bohr radius in
angstrom from scipy.constants (the rule's constant 0.023934 must agree with
it to its printed digits), and fx(s) the four-gaussian X-ray form factor of
the International Tables as cctbx.eltbx.xray_scattering.it1992 holds it (the
rows of the library's X-ray table), evaluated with numpy.

Output: korvel/structure_factors/tests/data/electron_factor_reference.txt.
With --check the file is rebuilt in memory and compared with the committed one.
"""
import math
import os
import sys

try:
    import numpy as np
    from scipy import constants
    from cctbx.eltbx import xray_scattering
except ImportError:
    print("numpy, scipy or python3-cctbx is not installed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "korvel", "structure_factors", "tests",
                      "data", "electron_factor_reference.txt")
RULE_CONSTANT = 0.023934
ELEMENTS = [("Si", 14), ("O", 8), ("Fe", 26), ("Pb", 82)]
S2 = np.array([0.01, 0.04, 0.1, 0.2, 0.36])


def main():
    a0 = constants.physical_constants["Bohr radius"][0] * 1e10
    c = 1.0 / (8 * math.pi ** 2 * a0)
    if abs(c - RULE_CONSTANT) > 5e-7:
        print("1/(8 pi^2 a0) = %.7f differs from %.6f" % (c, RULE_CONSTANT), file=sys.stderr)
        return 1
    lines = ["# made by tools/gen_electron_factor_reference.py (numpy, scipy.constants, cctbx it1992)",
             "constant %.7f" % c]
    for name, z in ELEMENTS:
        g = xray_scattering.it1992(name).fetch()
        a, b = np.array(g.array_of_a()), np.array(g.array_of_b())
        fx = (a[None, :] * np.exp(-b[None, :] * S2[:, None])).sum(axis=1) + g.c()
        fe = RULE_CONSTANT * (z - fx) / S2
        for s2, v in zip(S2, fe):
            lines.append("%s %d %.4f %.8e" % (name, z, s2, v))
    return write_or_check(TARGET, "\n".join(lines) + "\n", "the Mott-Bethe factors")


if __name__ == "__main__":
    sys.exit(main())

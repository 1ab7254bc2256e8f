#!/usr/bin/env python3
"""Flipping ratios of a rock-salt Ni2+ ferromagnet with a spherical magnetic
form factor, the data of korvel's flipping-ratio run test (korvel/console).

The structure: Fm-3m, a = 4.177 A, Ni at 4a (Biso 0.30), O at 4b (Biso
0.50), the moments along the field, a spherical form factor of Ni2+ with
weights W0 = 2.10 and W2 = 0.35 Bohr magnetons, beam polarisations
P+ = 0.98 and P- = 0.97. The numbers come from outside the program:
the coherent scattering lengths of Ni and O and the <j0>, <j2>
approximations of Ni2+ from python3-periodictable, the magnetic scattering
length of one Bohr magneton, gamma r0 / 2, from scipy's CODATA constants.
numpy sums the nuclear and magnetic structure factors over the eight atoms
of the cell and forms, for q2 = sin^2(alpha),
    I+- = |FN|^2 + q2^2 |FM|^2 +- 2 P+- q2 Re(FN conj FM) + q2 (1 - q2) |FM|^2,
    R = I+ / I-.
Every reflection of the F lattice with h >= k >= l >= 0 and
sin(theta)/lambda <= 0.95 is measured at three settings of q2 (1, 0.85,
0.6) until 46 are listed; R gets a fixed-seed normal noise of sigma =
0.002 R.

Output: korvel/console/tests/data/flipr_mpol.txt, lines "cell", "polar",
"weights", "atom label element x y z Biso b", "ff s f" (the spherical
form factor 0.269542 (W0 <j0> + W2 <j2>) at s = sin(theta)/lambda = 0.01,
0.02, .., 1.00, in 1e-12 cm) and "obs h k l q2 Robs sigma R". With --check
the file is rebuilt in memory and compared with the committed one.
"""
import math
import os
import random
import sys

try:
    import numpy as np
    import periodictable as pt
    from scipy import constants
except ImportError as e:
    print("missing python3 package: %s" % e, file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "korvel", "console", "tests", "data", "flipr_mpol.txt")
A = 4.177
W0, W2 = 2.10, 0.35
PP, PM = 0.98, 0.97
STOL_MAX = 0.95
Q2 = (1.0, 0.85, 0.6)
COUNT = 46
CENTRING = np.array([[0, 0, 0], [0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]])
SITES = [("Ni2", "Ni", (0.0, 0.0, 0.0), 0.30), ("O", "O", (0.5, 0.5, 0.5), 0.50)]


def magnetic_length():
    """gamma r0 / 2 in 1e-12 cm: the scattering length of one Bohr magneton."""
    gamma = abs(constants.physical_constants["neutron mag. mom. to nuclear magneton ratio"][0])
    r0 = constants.physical_constants["classical electron radius"][0]
    return 0.5 * gamma * r0 * 1e14


def radial(coef, s2, order):
    a, al, b, be, c, ce, d = coef
    g = a * math.exp(-al * s2) + b * math.exp(-be * s2) + c * math.exp(-ce * s2) + d
    return g if order == 0 else s2 * g


def main():
    mag = magnetic_length()
    ni = pt.elements.symbol("Ni").magnetic_ff[2]
    j0, j2 = ni.j0, ni.j2
    b = {el: pt.elements.symbol(el).neutron.b_c / 10.0 for _, el, _, _ in SITES}   # fm -> 1e-12 cm
    lines = ["# made by tools/gen_flipr_mpol_reference.py (python3-numpy, python3-periodictable, python3-scipy)",
             "cell %.4f %.4f %.4f 90 90 90" % (A, A, A), "polar %.2f %.2f" % (PP, PM), "weights %.2f %.2f" % (W0, W2)]
    for label, el, x, biso in SITES:
        lines.append("atom %s %s %.5f %.5f %.5f %.5f %.6f" % (label, el, x[0], x[1], x[2], biso, b[el]))

    def form(s2):
        return mag * (W0 * radial(j0, s2, 0) + W2 * radial(j2, s2, 2))

    for i in range(1, 101):
        s = 0.01 * i
        lines.append("ff %.2f %.8f" % (s, form(s * s)))
    hkls = []
    for h in range(0, 9):
        for k in range(0, h + 1):
            for l in range(0, k + 1):
                if (h, k, l) == (0, 0, 0) or len({h % 2, k % 2, l % 2}) != 1:
                    continue
                s2 = (h * h + k * k + l * l) / (4 * A * A)
                if math.sqrt(s2) <= STOL_MAX:
                    hkls.append((s2, (h, k, l)))
    hkls.sort()
    rng = random.Random(170)
    rows = 0
    for q2 in Q2:
        for s2, h in hkls:
            if rows == COUNT:
                break
            FN = FM = 0j
            for _, el, x, biso in SITES:
                for t in CENTRING:
                    e = math.exp(-biso * s2) * np.exp(2j * math.pi * np.dot(h, np.array(x) + t))
                    FN += b[el] * e
                    if el == "Ni":
                        FM += form(s2) * e
            X = (FN * np.conj(FM)).real
            base = abs(FN) ** 2 + q2 * q2 * abs(FM) ** 2 + q2 * (1 - q2) * abs(FM) ** 2
            R = (base + 2 * PP * q2 * X) / (base - 2 * PM * q2 * X)
            sigma = 0.002 * R
            lines.append("obs %d %d %d %.2f %.6f %.6f %.8f" % (h[0], h[1], h[2], q2, R + rng.gauss(0.0, 1.0) * sigma,
                                                                sigma, R))
            rows += 1
    lines.append("end")
    return write_or_check(TARGET, "\n".join(lines) + "\n", "numpy's flipping ratios")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Laue intensities of the P 1 21/c 1 crystal of 12 atoms of
tools/gen_intint_refinement_reference.py, the data of the refinement test of
korvel's Laue cycle (korvel/single_crystal/laue).

F^2 from cctbx (structure_factors, algorithm="direct", the same species and
atoms as that generator); every reflection of the asymmetric unit with
0.1 <= sin(theta)/lambda <= 0.6 is measured once in each of two data sets at
wavelengths drawn in numpy from the band 0.8..2.0 A, and
I = scale_t * Lp * Phi(lambda) * F^2 with Lp = (2 d / lambda)^2, scales 1 and
1.4 and Phi = exp(-sum_i c_i (T_i(x) - T_i(x0))), c = (0.4, -0.25, 0.1),
x the Chebyshev variable of the band and x0 that of 1.2 A; sigma = 3 % of I
and a fixed-seed normal noise of that sigma. beta = 0 (efficiency 1).

Output: korvel/single_crystal/laue/tests/data/laue_refinement.txt (the
structure in the format of the structure-factor reference) and
laue_refinement.dat (the raw Laue file: h k l F2 sigma 0 d 0 beta lambda 0 0).
With --check both are rebuilt in memory and compared with the committed ones.
"""
import os
import sys

try:
    import numpy as np
    from cctbx import miller
except ImportError:
    print("python3-cctbx or numpy is not installed", file=sys.stderr)
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from reference_file import write_or_check  # noqa: E402
from gen_intint_refinement_reference import structure  # noqa: E402

DATA = os.path.join(HERE, "..", "korvel", "single_crystal", "laue", "tests", "data")
SCALES = (1.0, 1.4)
FLUX = (0.4, -0.25, 0.1)
BAND = (0.8, 2.0)
NORM = 1.2


def phi(lam):
    x = (2 * lam - BAND[0] - BAND[1]) / (BAND[1] - BAND[0])
    x0 = (2 * NORM - BAND[0] - BAND[1]) / (BAND[1] - BAND[0])
    t, t0 = np.arccos(x), np.arccos(x0)
    s = sum(c * (np.cos((i + 1) * t) - np.cos((i + 1) * t0)) for i, c in enumerate(FLUX))
    return np.exp(-s)


def main():
    cs, xs, lines = structure("laue")
    lines.insert(0, "# made by tools/gen_laue_refinement_reference.py (python3-cctbx, numpy)")
    lines.append("end")
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2 * 0.6))
    ms = ms.select(ms.d_spacings().data() <= 1.0 / (2 * 0.1))
    f2 = np.array(ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().intensities().data())
    d = np.array(ms.d_spacings().data())
    rng = np.random.default_rng(127)
    raw = ["Laue intensities simulated from cctbx F2 (two data sets)"]
    for t, scale in enumerate(SCALES):
        lam = rng.uniform(BAND[0], BAND[1], len(f2))
        ical = scale * (2 * d / lam) ** 2 * phi(lam) * f2
        sigma = np.maximum(0.03 * ical, 1.0)
        obs = ical + rng.normal(0.0, 1.0, len(f2)) * sigma
        block = []
        for (h, k, l), o, s, dd, la in zip(ms.indices(), obs, sigma, d, lam):
            block.append("%4d%4d%4d %14.4f %12.4f 0 %10.6f 0 0 %9.6f 0 0" % (h, k, l, o, s, dd, la))
        raw.append("\n".join(block))
        if t == 0:
            # The data sets in two files: the second begins with its title.
            first = "\n".join(raw) + "\n"
            raw = ["second data set"]
    second = "\n".join(raw) + "\n"
    rc = write_or_check(os.path.join(DATA, "laue_refinement.txt"), "\n".join(lines) + "\n", "the Laue structure")
    rc |= write_or_check(os.path.join(DATA, "laue_refinement_1.dat"), first, "the first Laue data set")
    rc |= write_or_check(os.path.join(DATA, "laue_refinement_2.dat"), second, "the second Laue data set")
    return rc


if __name__ == "__main__":
    sys.exit(main())

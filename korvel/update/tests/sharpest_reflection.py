#!/usr/bin/env python3
"""The sharpest-reflection row of the analysis of a refinement against an
independent computation for a cubic and a hexagonal phase: Q = 4 pi
sin(theta)/lambda, DQ the FWHM in Q, Delta = 2 pi^2 M / (V Q^2) and
Dd/d = 100 DQ/Q (numpy), V from gemmi.UnitCell.volume and M, the operators
of the reduced set (no centring translations, no inversion), from cctbx.
Runs the Analysis_Reference tests of the update test program on the cases:
    sharpest_reflection.py <korvel_update_tests>
Exits 77 (skipped) when numpy, gemmi or cctbx is missing.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cycle", "tests"))
from case_file import put, run_on_cases  # noqa: E402

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
    import gemmi
    from cctbx import sgtbx
except ImportError:
    sys.exit(77)

CASES = [
    # name, cell, space group, wavelength, 2theta of the sharpest reflection, FWHM
    ("cubic", (5.6402, 5.6402, 5.6402, 90, 90, 90), "F m -3 m", 1.5406, 31.69, 0.052),
    ("hexagonal", (4.7589, 4.7589, 12.991, 90, 90, 120), "R -3 c :H", 1.5406, 43.35, 0.071),
]


def reduced_operators(symbol):
    g = sgtbx.space_group_info(symbol).group()
    return g.order_p() // (2 if g.is_centric() else 1)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2

    def write(folder):
        for name, cell, sg, lam, tth, fwhm in CASES:
            v = gemmi.UnitCell(*cell).volume
            m = reduced_operators(sg)
            th = np.radians(tth / 2)
            q = 4 * np.pi * np.sin(th) / lam
            dq = 4 * np.pi * np.cos(th) / lam * np.radians(fwhm) / 2
            with open(os.path.join(folder, "sharpest_" + name + ".txt"), "w") as out:
                put(out, "lambda", [lam])
                put(out, "volume", [v])
                put(out, "num_ops", [m])
                put(out, "position", [tth])
                put(out, "fwhm", [fwhm])
                put(out, "q", [q])
                put(out, "dq", [dq])
                put(out, "delta", [2 * np.pi**2 * m / (v * q * q)])
                put(out, "dd", [100 * dq / q])

    return run_on_cases(sys.argv[1], "KORVEL_ANALYSIS_CASES", "Analysis_Reference.SharpestReflectionRow", write)


if __name__ == "__main__":
    sys.exit(main())

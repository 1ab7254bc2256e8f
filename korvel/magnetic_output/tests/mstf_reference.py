#!/usr/bin/env python3
"""Checks the magnetic structure-factor file and the magnetic reflection
list against numpy.

Runs the WriteMstfReference test of the magnetic-output test program, which
writes a phase of an orthorhombic cell (4 x 5 x 6, k = (1/2, 0, 0)) into a
scratch folder; the .mstf columns read by numpy.loadtxt must hold the
inputs (indices, H, M, d), the interaction vector must be M less its part
along the scattering vector (so perpendicular to it), and the RF2 of the
list must be numpy's.
    mstf_reference.py <korvel_magnetic_output_tests>
Exits 77 (skipped) when numpy is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
except ImportError:
    sys.exit(77)

CELL = np.array([4.0, 5.0, 6.0])
K = np.array([0.5, 0.0, 0.0])
# h k l, position, FF, BSFA, M (complex), as the test gives them.
REFL = [((1, 0, 0), 20.0, 10.0, 11.0, [1 + 0.5j, 1, 2j]),
        ((0, 1, 1), 25.0, 4.0, 2.0, [0.375, 0.6, 0.5]),   # along the scattering vector
        ((1, 2, 3), 35.0, 3.0, 3.5, [-1 + 0.3j, 2, 0.5 - 1j]),
        ((2, 1, 0), 65.0, 2.0, 1.0, [0.1, 0.2, 0.3]),
        ((0, 0, 2), 45.0, 5.0, 4.0, [1, 1, 1])]
EXCLUDED = (60.0, 70.0)


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, KORVEL_MSTF_OUT=folder)
        rc = unattended.call([program, "--gtest_filter=WriteMstfReference.*"], env=env)
        if rc != 0:
            return rc
        t = np.loadtxt(os.path.join(folder, "ref_ph1_pat1.mstf"), skiprows=5, ndmin=2)
        if t.shape != (len(REFL), 20):
            failures.append("shape %s" % (t.shape,))
        else:
            for row, (hkl, _, _, _, M) in zip(t, REFL):
                H = np.array(hkl, float) + K
                q = H / CELL                      # Cartesian scattering vector
                d = 1.0 / np.linalg.norm(q)
                M = np.array(M, complex)
                u = q / np.linalg.norm(q)
                mp = M - u * (u @ M)              # orthogonal cell: axis components are Cartesian
                if np.any(row[:3] != hkl) or row[3] != 1:
                    failures.append("indices %s" % row[:4])
                if np.abs(row[4:7] - H).max() > 1e-4 or abs(row[19] - d) > 2e-5:
                    failures.append("H or d of %s: %s %s" % (hkl, row[4:7], row[19]))
                if np.abs(row[7:10] - M.real).max() > 2e-5 or np.abs(row[10:13] - M.imag).max() > 2e-5:
                    failures.append("M of %s" % (hkl,))
                got = row[13:16] + 1j * row[16:19]
                if np.abs(got - mp).max() > 3e-5:
                    failures.append("Mp of %s: %s against %s" % (hkl, got, mp))
                if abs(got @ u) > 3e-5:
                    failures.append("Mp of %s not perpendicular to H" % (hkl,))
            # M along the scattering vector of (0 1 1) + k: no interaction vector.
            if np.abs(t[1, 13:19]).max() > 3e-5:
                failures.append("Mp of a moment along H: %s" % t[1, 13:19])
        obs = np.array([r[3] for r in REFL])
        calc = np.array([r[2] for r in REFL])
        pos = np.array([r[1] for r in REFL])
        inside = ~((pos >= EXCLUDED[0]) & (pos <= EXCLUDED[1]))
        rf2 = 100 * np.abs(calc - obs)[inside].sum() / obs[inside].sum()
        lines = open(os.path.join(folder, "ref1.hkl")).read().splitlines()
        got = float(lines[1].split("=")[-1])
        if abs(got - rf2) > 0.006:
            failures.append("RF2 %s against numpy %.4f" % (got, rf2))
        marked = [l for l in lines if l.endswith("Excluded from RF2")]
        if len(marked) != 1 or not marked[0].startswith("   2   1   0"):
            failures.append("excluded marker %s" % marked)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

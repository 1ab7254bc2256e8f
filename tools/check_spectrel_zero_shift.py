#!/usr/bin/env python3
"""Checks the plotter's 2theta zero shift against numpy.

The zero-shift dialog is confirmed twice with the same z1, z2, z3; every X
must then be x - s(x) applied twice, s(x) = z1 + z2 cos(x/2) + z3 sin(x)
(degrees), evaluated in double precision by numpy; the plotter keeps its
X values in single precision, so each step is rounded to float32 here too
and the two must agree within one float32 spacing of the value.

Usage: check_spectrel_zero_shift.py <zero_shift_dump program>
Exit 0 when all agree, 1 when one does not, 77 when numpy is missing."""
import sys

import unattended

try:
    import numpy as np
except ImportError:
    print("numpy is not installed (Debian package python3-numpy)")
    sys.exit(77)


def shift(x, z):
    return z[0] + z[1] * np.cos(np.radians(x / 2)) + z[2] * np.sin(np.radians(x))


def main():
    dump = sys.argv[1]
    bad = 0
    for z in ((0.1, 0.0, 0.0), (0.0, 0.0, 0.2), (-0.05, 0.03, 0.2), (0.2, -0.1, 0.05)):
        out = unattended.run([dump] + [repr(v) for v in z], capture_output=True, text=True, check=True).stdout
        rows = np.array([[float(w) for w in line.split()] for line in out.splitlines() if line.strip()])
        x = rows[:, 0].astype(np.float32)
        once = (x - shift(x.astype(np.float64), z).astype(np.float32)).astype(np.float32)
        want = (once - shift(once.astype(np.float64), z).astype(np.float32)).astype(np.float32)
        err = np.max(np.abs(rows[:, 1] - want) / np.spacing(np.abs(want)))
        if err > 1.0:
            print(f"z = {z}: largest difference {err:.3g} float32 spacings")
            bad += 1
    # z3 = 0.2 moves 90 by 0.2 and 180 by nothing (once): a plain check of
    # the formula itself.
    if abs(shift(np.array([90.0]), (0, 0, 0.2))[0] - 0.2) > 1e-12 or abs(shift(np.array([180.0]), (0, 0, 0.2))[0]) > 1e-12:
        bad += 1
    print("zero shift: all agree" if not bad else f"zero shift: {bad} disagree")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

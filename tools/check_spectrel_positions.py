#!/usr/bin/env python3
"""Checks the plotter's reflection-position list against numpy: for ticks
at 2theta values spread over the pattern, d = lambda / (2 sin theta),
Q = 4 pi sin(theta) / lambda, sin(theta)/lambda and 1/d evaluated in double
precision, to the five decimals the list prints (and the single precision
of the positions).

Usage: check_spectrel_positions.py <positions_dump program>
Exit 0 when all agree, 1 when one does not, 77 when numpy is missing."""
import sys
import tempfile

import unattended

try:
    import numpy as np
except ImportError:
    print("numpy is not installed (Debian package python3-numpy)")
    sys.exit(77)

WAVELENGTH = 1.5406
TWO_THETA = [5.25, 12.5, 20.0, 33.3333, 47.81, 68.2, 90.0, 121.75, 138.5]


def main():
    with tempfile.TemporaryDirectory() as folder:
        out = unattended.run([sys.argv[1], folder, str(WAVELENGTH)] + [str(t) for t in TWO_THETA],
                             check=True, capture_output=True, text=True).stdout
    rows = [l.split() for l in out.splitlines()[2:] if l.strip()]
    if len(rows) != len(TWO_THETA):
        print(f"{len(rows)} lines for {len(TWO_THETA)} reflections:\n{out}")
        return 1
    tt = np.array(TWO_THETA, dtype=np.float32).astype(np.float64)
    s = np.sin(np.radians(tt / 2))
    expected = np.column_stack([tt, WAVELENGTH / (2 * s), 4 * np.pi * s / WAVELENGTH, s / WAVELENGTH,
                                2 * s / WAVELENGTH, np.full(tt.shape, np.float32(WAVELENGTH))])
    got = np.array([[float(v) for v in r[1:7]] for r in rows])
    # Five decimals printed; the program works in single precision.
    bad = ~np.isclose(got, expected, rtol=2e-6, atol=1.5e-5)
    if bad.any():
        for i, j in zip(*np.nonzero(bad)):
            print(f"reflection {i + 1} column {j + 1}: {got[i, j]} against {expected[i, j]}")
        return 1
    print(f"{len(rows)} reflections agree with numpy")
    return 0


if __name__ == "__main__":
    sys.exit(main())

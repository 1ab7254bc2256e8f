#!/usr/bin/env python3
"""The plotter's peak search and background interpolation against numpy and
scipy: on five pseudo-Voigt peaks over a sloping line every true peak is
found within one step and nothing else, every peak scipy.signal.find_peaks
sees at the search's 2 % threshold is among them, the background points lie
under the data; the straight-line background equals numpy.interp and the
spline one scipy's CubicSpline with the end-chord slopes."""
import os
import sys
import tempfile

import unattended

try:
    import numpy as np
    from scipy.interpolate import CubicSpline
    from scipy.signal import find_peaks
except ImportError:
    sys.exit(77)


def pattern(step):
    x = np.arange(10.0, 90.0 + 1e-9, step)
    y = 80.0 + 0.4 * (x - 10.0)
    truth = [22.3, 35.7, 48.1, 61.9, 77.4]
    for x0, area in zip(truth, [300, 180, 250, 120, 200]):
        t = np.tan(np.radians(x0 / 2))
        h = np.sqrt(0.02 * t * t - 0.01 * t + 0.02)
        d = (x - x0) / h
        g = 2 * np.sqrt(np.log(2) / np.pi) / h * np.exp(-4 * np.log(2) * d * d)
        lor = 2 / (np.pi * h) / (1 + 4 * d * d)
        y += area * (0.3 * lor + 0.7 * g)
    return x, y, truth


def write(folder, name, x, y):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        for a, b in zip(x, y):
            f.write(f"{a:.6f} {b:.6f}\n")
    return path


def main():
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        step = 0.02
        x, y, truth = pattern(step)
        out = unattended.run([tool, "peaks", write(folder, "p.xy", x, y)], check=True, capture_output=True,
                             text=True).stdout.split("\n")
        found = [float(l.split()[1]) for l in out if l.startswith("peak ")]
        bg = [(float(l.split()[1]), float(l.split()[2])) for l in out if l.startswith("background ")]
        if len(found) != len(truth) or any(abs(a - b) > step for a, b in zip(found, truth)):
            failures.append(f"peaks {found} against {truth}")
        idx, _ = find_peaks(y, prominence=0.02 * (y.max() - y.min()))
        for i in idx:
            if not any(abs(x[i] - p) <= step for p in found):
                failures.append(f"find_peaks sees {x[i]} that the search does not")
        for bx, by in bg:
            if by > np.interp(bx, x, y) + 0.05:
                failures.append(f"background point ({bx}, {by}) above the data")
        # The background interpolations.
        bx = np.array([10.0, 25.0, 40.0, 70.0, 90.0])
        by = np.array([100.0, 120.0, 90.0, 130.0, 110.0])
        xs = np.linspace(5.0, 95.0, 181)
        arg = ",".join(f"{a},{b}" for a, b in zip(bx, by))
        data = write(folder, "b.xy", xs, np.zeros_like(xs))
        lin = np.array([float(v) for v in unattended.run([tool, "background", "1", arg, data], check=True,
                                                         capture_output=True, text=True).stdout.split()])
        if np.max(np.abs(lin - np.interp(xs, bx, by))) > 1e-3:
            failures.append("linear background differs from numpy.interp")
        spl = np.array([float(v) for v in unattended.run([tool, "background", "2", arg, data], check=True,
                                                         capture_output=True, text=True).stdout.split()])
        chord0 = (by[1] - by[0]) / (bx[1] - bx[0])
        chord1 = (by[-1] - by[-2]) / (bx[-1] - bx[-2])
        ref = CubicSpline(bx, by, bc_type=((1, chord0), (1, chord1)), extrapolate=True)(xs)
        if np.max(np.abs(spl - ref)) > 2e-3 * np.max(np.abs(ref)):
            failures.append(f"spline background differs from CubicSpline by {np.max(np.abs(spl - ref))}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

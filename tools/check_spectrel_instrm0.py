#!/usr/bin/env python3
"""The INSTRM 0 export's re-sampling against scipy's natural cubic spline:
uneven points re-sampled onto the even step of the command export, counts
rounded half up (floor(v + 0.5), also for negative values)."""
import math
import os
import sys
import tempfile

import unattended

try:
    import numpy as np
    from scipy.interpolate import CubicSpline
except ImportError:
    sys.exit(77)


def run(tool, folder, name, x, y):
    path = os.path.join(folder, name + ".xy")
    with open(path, "w") as f:
        for a, b in zip(x, y):
            f.write(f"{a:.6f} {b:.6f}\n")
    unattended.run([tool, path], check=True)
    with open(os.path.join(folder, name + "_INSTRM0.dat")) as f:
        lines = f.read().splitlines()
    grid = next(i for i, l in enumerate(lines) if not l.startswith("!") and l.strip())
    start, step, end = (float(v) for v in lines[grid].split()[:3])
    counts = [int(v) for l in lines[grid + 1:] for v in l.split()]
    return start, step, end, counts


def check(tool, folder, name, x, y, failures):
    x = np.asarray(x, dtype=np.float32).astype(float)
    y = np.asarray(y, dtype=np.float32).astype(float)
    start, step, end, counts = run(tool, folder, name, x, y)
    n = len(x)
    if abs(step - (x[-1] - x[0]) / (n - 1)) > 2e-6 or len(counts) != n:
        failures.append(f"{name}: step {step} or count {len(counts)} is not that of the {n} points")
        return
    spline = CubicSpline(x, y, bc_type="natural")
    for k, c in enumerate(counts):
        v = float(spline(start + k * step))
        want = math.floor(v + 0.5)
        # float32 evaluation: only a value at a hair from a half may differ.
        if c != want and abs((v + 0.5) - round(v + 0.5)) > 1e-3:
            failures.append(f"{name}: point {k}: {c}, scipy {v:.4f} -> {want}")


def main():
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        rng = np.random.default_rng(7)
        x = np.sort(np.concatenate(([10.0], rng.uniform(10, 40, 58), [40.0])))
        y = 500 + 300 * np.sin(x / 3.0) + 40 * np.cos(x * 1.7)
        check(tool, folder, "wave", x, y, failures)
        # Constant halves: 2.5 rounds to 3, -2.5 to -2 (half up).
        xs = np.linspace(5, 15, 11)
        start, step, end, counts = run(tool, folder, "plus", xs, np.full(11, 2.5))
        if counts != [3] * 11:
            failures.append(f"2.5 gives {counts}")
        start, step, end, counts = run(tool, folder, "minus", xs, np.full(11, -2.5))
        if counts != [-2] * 11:
            failures.append(f"-2.5 gives {counts}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

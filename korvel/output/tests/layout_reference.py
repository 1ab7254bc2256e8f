#!/usr/bin/env python3
"""Checks the resampling of the plot-group file against numpy.interp and
reads the variable-step .calc file back with numpy.

Writes cases into a scratch folder, runs the LayoutReference tests of the
output test program on them (they compare the resampling and leave the
.calc texts there), then reads those texts back:
    layout_reference.py <korvel_output_tests>
Exits 77 (skipped) when numpy is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cycle", "tests"))
from case_file import put  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
except ImportError:
    sys.exit(77)


def resample_cases(folder, rng):
    for k, n_in in enumerate([2, 7, 50, 400]):
        x = np.sort(rng.uniform(0.1, 2.0, n_in)).astype(np.float32)
        x = np.unique(x)
        y = rng.normal(100.0, 30.0, x.size).astype(np.float32)
        n = max(x.size, 3) + k
        x0 = np.float32(x[0])
        dx = np.float32((np.float32(x[-1]) - x0) / np.float32(n - 1))
        grid = x0 + np.arange(n, dtype=np.float32) * dx
        inside = grid <= x[-1]
        want = np.interp(grid.astype(np.float64), x.astype(np.float64), y.astype(np.float64))
        # At an input abscissa numpy gives the input value; so does the bracket
        # that ends there. Past the last input the walk gives the last value.
        want[~inside] = y[-1]
        with open(os.path.join(folder, "resample_%d.txt" % k), "w") as out:
            out.write("n %d\nx0 %.9g\ndx %.9g\n" % (n, x0, dx))
            put(out, "x", x)
            put(out, "y", y)
            put(out, "want", want)
    # A grid falling exactly on every input abscissa.
    x = np.arange(1.0, 11.0, dtype=np.float32)
    y = (x * x).astype(np.float32)
    with open(os.path.join(folder, "resample_9.txt"), "w") as out:
        out.write("n 10\nx0 1\ndx 1\n")
        put(out, "x", x)
        put(out, "y", y)
        put(out, "want", y)


def calc_cases(folder, rng):
    cases = []
    for k, (lo, hi) in enumerate([(12.0, 40.0), (5.0, 30.0), (15.0, 99.0)]):
        x = np.cumsum(rng.uniform(0.01, 0.2, 300)).astype(np.float32) + np.float32(10.0)
        yc = rng.uniform(0.0, 5000.0, x.size).astype(np.float32)
        with open(os.path.join(folder, "calc_%d.txt" % k), "w") as out:
            out.write("low %.9g\nhigh %.9g\n" % (lo, hi))
            put(out, "x", x)
            put(out, "yc", yc)
        # Locate: 1 at or below the first point, N at or above the last, else
        # the last point strictly below.
        def locate(v):
            if v <= x[0]:
                return 1
            if v >= x[-1]:
                return x.size
            return int(np.searchsorted(x, np.float32(v), side="left"))
        cases.append((k, x, yc, locate(lo), locate(hi)))
    return cases


def main():
    rng = np.random.default_rng(144)
    with tempfile.TemporaryDirectory() as folder:
        resample_cases(folder, rng)
        cases = calc_cases(folder, rng)
        env = dict(os.environ, KORVEL_OUTPUT_CASES=folder)
        rc = unattended.call([sys.argv[1], "--gtest_filter=LayoutReference.*"], env=env)
        if rc != 0:
            return rc
        for k, x, yc, i1, i2 in cases:
            path = os.path.join(folder, "calc_%d.calc" % k)
            with open(path) as f:
                head = [next(f) for _ in range(6)]
            if head[0] != "XYDATA\n" or head[3] != "! Step size is not constant\n":
                print("calc_%d: unexpected head %r" % (k, head))
                return 1
            data = np.loadtxt(path, skiprows=6, ndmin=2)
            want = np.column_stack([x[i1 - 1:i2], yc[i1 - 1:i2]])
            if data.shape != want.shape or not np.allclose(data, want, atol=5.1e-5, rtol=0):
                print("calc_%d: rows %s against %s" % (k, data.shape, want.shape))
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

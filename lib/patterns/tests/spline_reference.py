#!/usr/bin/env python3
"""Merged patterns and the polynomial background against scipy and numpy.

Three smooth patterns on shifted grids of different steps are written as
XY-sigma files and merged by pattern_dump --merge. At every new point the
expected value is the mean, over the patterns whose own range holds the
point, of scipy.interpolate.CubicSpline through that pattern with the end
slopes of its first and last intervals, each pattern scaled so that its
maximum maps to the largest maximum; the merged values must agree to 1e-5
relative, the counts exactly. The polynomial background of pattern_dump
--poly is compared with numpy.polynomial.polynomial.polyval of (x/x0 - 1).
Exit 77 when numpy or scipy is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    from numpy.polynomial import polynomial as P
    from scipy.interpolate import CubicSpline
except ImportError as e:
    print("skipped:", e)
    sys.exit(77)

DUMP = sys.argv[1]
failures = []


def run(args):
    r = unattended.run([DUMP] + args, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"pattern_dump {' '.join(args)} failed: {r.stderr.strip()}")
    return np.array([list(map(float, l.split())) for l in r.stdout.splitlines()[1:]])


def write(path, x, y):
    with open(path, "w") as f:
        f.write("reference pattern\n")
        for a, b in zip(x, y):
            f.write(f"{a:.7f} {b:.7f} {np.sqrt(b):.7f}\n")


with tempfile.TemporaryDirectory() as tmp:
    grids = [(10.0, 0.05, 201), (10.37, 0.04, 240), (12.013, 0.07, 120)]
    files, splines = [], []
    for k, (x0, step, n) in enumerate(grids):
        x = (x0 + step * np.arange(n)).astype(np.float32).astype(np.float64)
        y = 300 + 40 * x + 500 * np.sin(0.9 * x + k) ** 2
        y = y.astype(np.float32).astype(np.float64)
        path = os.path.join(tmp, f"p{k}.xy")
        write(path, x, y)
        # The file holds the values as written: the spline goes through them.
        back = np.loadtxt(path, skiprows=1)
        xs, ys = back[:, 0], back[:, 1]
        s1 = (ys[1] - ys[0]) / (xs[1] - xs[0])
        sn = (ys[-1] - ys[-2]) / (xs[-1] - xs[-2])
        splines.append((xs, ys, CubicSpline(xs, ys, bc_type=((1, s1), (1, sn)))))
        files.append(path)

    merged = run(["--merge"] + files)
    vmax = max(ys.max() for _, ys, _ in splines)
    worst = 0.0
    for x, y, _, count in merged:
        inside = [(xs, ys, cs) for xs, ys, cs in splines if xs[0] - 1e-4 <= x <= xs[-1] + 1e-4]
        if len(inside) != int(count):
            failures.append(f"x = {x}: {int(count)} contributions, expected {len(inside)}")
            continue
        if not inside:  # beyond every pattern's range: no value
            if y != 0.0:
                failures.append(f"x = {x}: {y} where no pattern reaches")
            continue
        want = np.mean([vmax / ys.max() * cs(x) for xs, ys, cs in inside])
        worst = max(worst, abs(y - want) / abs(want))
    if worst > 1e-5:
        failures.append(f"merge: largest relative difference {worst:.3g} from CubicSpline")
    print(f"merge: {len(merged)} points, largest relative difference {worst:.3g}")

    x = np.linspace(20.0, 140.0, 301)
    path = os.path.join(tmp, "poly.xy")
    write(path, x, np.full_like(x, 100.0))
    for x0, coefs in [(50.0, [1.0, 2.0]), (37.5, [120.0, -35.0, 8.5, 0.25, -0.03]), (80.0, [5.0])]:
        got = run(["--poly", path, str(x0)] + [str(c) for c in coefs])
        want = P.polyval(got[:, 0] / x0 - 1.0, coefs)
        rel = np.max(np.abs(got[:, 1] - want) / np.maximum(np.abs(want), 1.0))
        if rel > 1e-5:
            failures.append(f"polynomial x0 = {x0}: relative difference {rel:.3g} from polyval")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)

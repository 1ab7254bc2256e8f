#!/usr/bin/env python3
"""The fitter on the committed numpy pattern (five pseudo-Voigt peaks with
Kalpha2, sloping background, Poisson noise): the job the copper peak search
prepares, started as the dialog would with the widths fixed, gives every
peak's position and area back within three standard deviations."""
import os
import sys
import tempfile

import unattended

try:
    import numpy  # noqa: F401
except ImportError:
    sys.exit(77)


def main():
    tool, generator = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        data, truth = os.path.join(folder, "synthetic.xy"), os.path.join(folder, "truth.txt")
        unattended.run([sys.executable, generator, data, truth], check=True)
        rows = [l.split() for l in open(truth)]
        peaks = [(float(r[1]), float(r[2])) for r in rows if r[0] == "peak"]
        u, v, w = next(r[1:4] for r in rows if r[0] == "uvw")
        out = unattended.run([tool, "fit", u, v, w, data], check=True, capture_output=True, text=True).stdout
    fitted = [[float(t) for t in l.split()[1:]] for l in out.splitlines() if l.startswith("peak ")]
    failures = []
    if len(fitted) != len(peaks):
        failures.append(f"{len(fitted)} peaks fitted, {len(peaks)} made")
    for (x0, area), (p, sp, a, sa) in zip(peaks, fitted):
        if not abs(p - x0) <= 3 * sp:
            failures.append(f"position {p} +- {sp} against {x0}")
        if not abs(a - area) <= 3 * sa:
            failures.append(f"area {a} +- {sa} against {area}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

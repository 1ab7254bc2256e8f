#!/usr/bin/env python3
"""The plotter's X Y export read back by xylib's xyconv (-t text): every
point of the pattern, X to the export's four decimals, Y (times the
factor) to its five. The data are written here with fixed formats.

Usage: check_spectrel_xy_export.py <spectrel_xy_export program>
Exit 0 when all agree, 1 when one does not, 77 when xyconv is missing."""
import os
import shutil
import sys
import tempfile

import unattended

if shutil.which("xyconv") is None:
    print("xyconv is not installed (Debian package libxy-bin)")
    sys.exit(77)


def xyconv(path):
    out = unattended.run(["xyconv", "-t", "text", path, "-"], capture_output=True, text=True, check=True).stdout
    return [[float(v) for v in l.split()] for l in out.splitlines() if l.strip() and not l.startswith("#")]


def main():
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as d:
        cases = {
            "scan.dat": ([5 + 0.02 * i for i in range(300)], [1000 + (i * 37) % 911 + 0.25 * (i % 4) for i in range(300)], 1.0),
            "small.dat": ([12.5 + 0.5 * i for i in range(9)], [0.5 * i - 1.25 for i in range(9)], 250.0),
        }
        for name, (x, y, factor) in cases.items():
            path = os.path.join(d, name)
            with open(path, "w") as f:
                for a, b in zip(x, y):
                    f.write("%10.4f %12.4f\n" % (a, b))
            unattended.run([tool, path, str(factor)], check=True)
            exported = os.path.join(d, name.replace(".dat", "_dat.XY"))
            rows = xyconv(exported)
            if len(rows) != len(x):
                failures.append(f"{name}: xyconv reads {len(rows)} points, {len(x)} written")
                continue
            for i, (r, a, b) in enumerate(zip(rows, x, y)):
                if abs(r[0] - a) > 5e-5 or abs(r[1] - factor * b) > 1e-4 * max(1.0, abs(factor * b)):
                    failures.append(f"{name}: point {i}: {r} against {a} {factor * b}")
                    break
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reference points of the data-reader fixtures (korvel/data/tests/data).

"read" rows: the x and y of every point of a fixture as xylib's xyconv reads
it (an x, y, sigma text file, a constant-step riet7 file, UXD files of every
data layout, XRDML files of one and of three scans, the scans of a file
summed point by point, and a UDF file). "spline" rows:
the interpolation of the INTER fixture to its constant step, the natural
cubic splines of y and of sigma^2 through its points evaluated by
scipy.interpolate.CubicSpline (bc_type='natural').

    gen_data_reader_reference.py OUT           write the table
    gen_data_reader_reference.py --check OUT   compare the committed table
"""
import os
import shutil
import subprocess
import sys
import tempfile

import unattended

try:
    import numpy
    from scipy.interpolate import CubicSpline
except ImportError:
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402

FIXTURES = [("xy_sigma.xy", "text"), ("riet7.dat", "riet7"), ("uxd_blank.uxd", "uxd"), ("uxd_tab.uxd", "uxd"),
            ("uxd_angle.uxd", "uxd"), ("uxd_angle_blank.uxd", "uxd"), ("uxd_cps.uxd", "uxd"),
            ("one_scan.xrdml", "xrdml"), ("three_scans.xrdml", "xrdml"), ("scan.udf", "philips_udf")]
INTER = ("xy_inter.xy", 0.05)


def xyconv_rows(folder, name, kind, tmp):
    target = os.path.join(tmp, name + ".txt")
    unattended.run(["xyconv", "-t", kind, os.path.join(folder, name), target], check=True,
                   stdout=subprocess.DEVNULL)
    blocks = [[]]
    for row in open(target):
        if row.startswith("### block") and blocks[-1]:
            blocks.append([])
        if row.startswith("#") or not row.strip():
            continue
        blocks[-1].append([float(v) for v in row.split()])
    # The blocks of one file (the scans of an XRDML file) summed point by point.
    rows = blocks[0]
    for b in blocks[1:]:
        rows = [[r[0], r[1] + q[1]] + r[2:] for r, q in zip(rows, b)]
    return rows


def main():
    if shutil.which("xyconv") is None:
        return 77
    out = [a for a in sys.argv[1:] if a != "--check"][0]
    folder = os.path.dirname(os.path.abspath(out))
    lines = ["# read FIXTURE x y | spline FIXTURE x y var (gen_data_reader_reference.py, xyconv, scipy)"]
    with tempfile.TemporaryDirectory() as tmp:
        for name, kind in FIXTURES:
            for r in xyconv_rows(folder, name, kind, tmp):
                lines.append("read %s %.6f %.6f" % (name, r[0], r[1]))
        name, step = INTER
        pts = xyconv_rows(folder, name, "text", tmp)
    x = numpy.array([p[0] for p in pts])
    y = numpy.array([p[1] for p in pts])
    v = numpy.array([p[2] ** 2 for p in pts])
    n = int((x[-1] - x[0]) / step + 1.05)
    xs = x[0] + step * numpy.arange(n)
    ys, vs = CubicSpline(x, y, bc_type="natural")(xs), CubicSpline(x, v, bc_type="natural")(xs)
    for a, b, c in zip(xs, ys, vs):
        lines.append("spline %s %.6f %.6f %.6f" % (name, a, max(b, 1.0e-5), max(c, 1.0)))
    return write_or_check(out, "\n".join(lines) + "\n", "xyconv and scipy")


if __name__ == "__main__":
    sys.exit(main())

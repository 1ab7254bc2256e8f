#!/usr/bin/env python3
"""Exports a loaded profile with Spectrel-2006's .dat and .xys exports (by a
helper program on a scripted kit) and reads both back with xyconv (Debian
libxy-bin): the .xys points equal the profile less the background A x + B,
with sigma the square root of the variance, to the written decimals; the
.dat values equal scipy's CubicSpline through the profile, with the slopes
of the first and last intervals as end slopes, at the constant step, to
1e-4 relative. A G(r) file of the pair-distribution refinement, opened as a
profile and exported as .xys, gives G and its sigma times 1000.

Usage: check_spectrel2006_exports.py <spectrel2006_data_dump> <data file>
Exit 0 when all agree, 1 when one does not, 77 when xyconv or scipy is
missing."""
import pathlib
import shutil
import sys
import tempfile

import unattended

try:
    import numpy as np
    from scipy.interpolate import CubicSpline
except ImportError:
    print("scipy is not installed (Debian package python3-scipy)")
    sys.exit(77)

A, B = 0.5, 10.0


def xyconv(path, fmt, tmp):
    out = pathlib.Path(tmp) / (path.name + ".txt")
    unattended.run(["xyconv", "-t", fmt, str(path), str(out)], check=True, capture_output=True)
    return np.array([[float(w) for w in l.split()] for l in out.read_text().splitlines() if l and l[0] != "#"])


def main():
    if shutil.which("xyconv") is None:
        print("xyconv is not installed (Debian package libxy-bin)")
        return 77
    dump, data = sys.argv[1], sys.argv[2]
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        dat, xys = pathlib.Path(tmp) / "e.dat", pathlib.Path(tmp) / "e.xys"
        r = unattended.run([dump, "--export", data, str(dat), str(xys), str(A), str(B)], capture_output=True,
                           text=True, check=True)
        prof = np.array([[float(w) for w in l.split()] for l in r.stdout.splitlines() if l[:1].isdigit()])
        x, y, var = prof[:, 0], prof[:, 1], prof[:, 2]

        got = xyconv(xys, "text", tmp)
        want_y = y - (A * x + B)
        ok = got.shape[0] == len(x) and np.allclose(got[:, 0], x, rtol=0, atol=0.5e-4 + 1e-9) and \
            np.allclose(got[:, 1], want_y, rtol=0, atol=0.5e-4 + 1e-6 * np.abs(want_y).max()) and \
            np.allclose(got[:, 2], np.sqrt(var), rtol=0, atol=0.5e-4 + 1e-9)
        print(f".xys: {'ok' if ok else 'DIFFERS'} ({got.shape[0]} points)")
        bad += not ok

        first = dat.read_text().splitlines()[0].split()
        x0, step = float(first[0]), float(first[1])
        s0 = (y[1] - y[0]) / (x[1] - x[0])
        sn = (y[-1] - y[-2]) / (x[-1] - x[-2])
        spline = CubicSpline(x, y, bc_type=((1, s0), (1, sn)))
        grid = x0 + step * np.arange(len(x))
        want = spline(grid)
        got = xyconv(dat, "riet7", tmp)
        ok = got.shape[0] == len(x) and np.allclose(got[:, 0], grid, rtol=1e-6) and \
            np.allclose(got[:, 1], want, rtol=1e-4, atol=0)
        worst = np.max(np.abs(got[:, 1] / want - 1)) if got.shape[0] == len(x) else float("nan")
        print(f".dat: {'ok' if ok else 'DIFFERS'} (largest relative difference {worst:.2e})")
        bad += not ok

        # A pair distribution's G(r) file, shown times 1000 with its sigma:
        # the .xys holds 1000 G and 1000 sigma, the sigma itself (no square
        # root taken of it as of a variance).
        # The values as the file writes them (six decimals).
        r_, g, sg = np.arange(1, 41) * 0.05, np.round(np.sin(np.arange(1, 41)) * 0.3, 6), 0.002 + 0.0005 * np.arange(40)
        gr = pathlib.Path(tmp) / "ni.prf"
        gr.write_text("Nickel G(r)\n# R  Gobs(R)  Sigma(Gobs)  Gcalc(R)\n# Number of points: %d\n#\n#  R Gobs Sigma Gcalc\n" %
                      len(r_) + "".join("%.4f %.6f %.6f %.6f\n" % (a, b, c, b) for a, b, c in zip(r_, g, sg)))
        gxys = pathlib.Path(tmp) / "g.xys"
        unattended.run([dump, "--profile", str(gr), str(gxys)], capture_output=True, text=True, check=True)
        got = xyconv(gxys, "text", tmp)
        ok = got.shape == (len(r_), 3) and np.allclose(got[:, 0], r_, atol=0.5e-4) and \
            np.allclose(got[:, 1], 1000 * g, atol=0.5e-4 + 1e-6 * 1000 * np.abs(g).max()) and \
            np.allclose(got[:, 2], 1000 * sg, atol=0.5e-4 + 1e-6 * 1000 * sg.max())
        print(f".xys of a G(r) file: {'ok' if ok else 'DIFFERS'} ({got.shape[0]} points)")
        bad += not ok
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

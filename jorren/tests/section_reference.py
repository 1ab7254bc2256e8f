"""Sections of an analytic periodic map (a sum of Gaussians on a monoclinic
cell) against scipy's RegularGridInterpolator on the map padded
periodically: a layer, an oblique section and a plane through three points,
at the Cartesian points the program reports."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import unattended  # noqa: E402

try:
    import numpy as np
    from scipy.interpolate import RegularGridInterpolator
except ImportError:
    sys.exit(77)


def main(dump):
    nx, ny, nz = 24, 20, 28
    cell = (6.0, 5.0, 7.0, 90.0, 104.0, 90.0)
    centres = [((0.2, 0.3, 0.4), 1.0), ((0.7, 0.6, 0.1), 0.6), ((0.45, 0.85, 0.7), 0.8)]
    i, j, k = np.meshgrid(np.arange(nx) / nx, np.arange(ny) / ny, np.arange(nz) / nz, indexing="ij")
    rho = np.zeros((nx, ny, nz))
    for (cx, cy, cz), h in centres:
        dx = np.mod(i - cx + 0.5, 1.0) - 0.5
        dy = np.mod(j - cy + 0.5, 1.0) - 0.5
        dz = np.mod(k - cz + 0.5, 1.0) - 0.5
        rho += h * np.exp(-((dx * cell[0]) ** 2 + (dy * cell[1]) ** 2 + (dz * cell[2]) ** 2) / 1.5)
    rho = rho.astype(np.float32)
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "map.txt")
        with open(src, "w") as f:
            f.write("%d %d %d %s\n" % (nx, ny, nz, " ".join(str(c) for c in cell)))
            flat = rho.transpose(2, 1, 0).reshape(-1)  # x fastest
            for n in range(0, flat.size, 8):
                f.write(" ".join("%.9g" % v for v in flat[n:n + 8]) + "\n")
        out = os.path.join(d, "sections.txt")
        unattended.run([dump, src, out], check=True)
        rows = [line.split() for line in open(out)]
    orth = np.array([[float(v) for v in r[1:]] for r in rows if r[0] == "M"])
    to_frac = np.linalg.inv(orth)
    pad = np.pad(rho.astype(np.float64), ((0, 1), (0, 1), (0, 1)), mode="wrap")
    interp = RegularGridInterpolator((np.arange(nx + 1) / nx, np.arange(ny + 1) / ny, np.arange(nz + 1) / nz), pad)
    for kind in "LOP":
        pts = np.array([[float(v) for v in r[1:]] for r in rows if r[0] == kind])
        assert len(pts) > 100, kind
        frac = np.mod(pts[:, :3] @ to_frac.T, 1.0)
        want = interp(frac)
        worst = float(np.max(np.abs(want - pts[:, 3])))
        print(kind, len(pts), "largest difference", worst)
        # The layer is the map's slice itself; oblique and plane sections
        # interpolate bi- and trilinearly as scipy does. The plane's points
        # pass through the cell's single-precision matrices twice (rotation
        # back, then fractional), which leaves a few 1e-5 on these slopes.
        assert worst < (1e-4 if kind == "P" else 1e-5), (kind, worst)


if __name__ == "__main__":
    main(sys.argv[1])

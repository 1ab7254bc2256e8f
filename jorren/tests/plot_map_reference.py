"""The plotted map against scipy's RegularGridInterpolator on the map padded
periodically, for the whole cell and the limits 0.2 to 1.3; the LCF density
block read in numpy order (x fastest)."""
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
    rng = np.random.default_rng(5)
    nx, ny, nz = 6, 5, 4
    rho = rng.uniform(-3.0, 9.0, size=(nz, ny, nx)).astype(np.float32)  # rho[k, j, i]
    with tempfile.TemporaryDirectory() as d:
        lcf = os.path.join(d, "ref.map")
        with open(lcf, "w") as f:
            f.write("TITLE reference map\nreference map\nCELL 5 6 7 90 95 90\nSPGR P 1\n")
            f.write("ATOM C1 C 0.1 0.2 0.3 0.5 1.0\n")
            f.write("GRID %d %d %d 0 0 0 0 0 0\nDENSITY_MAP\n" % (nx, ny, nz))
            flat = rho.reshape(-1)  # x fastest
            for k in range(0, flat.size, 7):
                f.write(" ".join("%.9g" % v for v in flat[k:k + 7]) + "\n")
        # Periodic padding: index n is index 0 again.
        pad = np.concatenate([rho, rho[:1]], axis=0)
        pad = np.concatenate([pad, pad[:, :1]], axis=1)
        pad = np.concatenate([pad, pad[:, :, :1]], axis=2).astype(np.float64)
        axes = (np.arange(nz + 1) / nz, np.arange(ny + 1) / ny, np.arange(nx + 1) / nx)
        interp = RegularGridInterpolator(axes, pad)
        worst = 0.0
        for lo, hi in ((0.0, 1.0), (0.2, 1.3)):
            out = os.path.join(d, "plot.txt")
            unattended.run([dump, lcf, str(lo), str(hi), out], check=True)
            got = np.loadtxt(out).astype(np.float32).reshape(nz + 1, ny + 1, nx + 1)
            u = [np.float32(lo) + np.arange(n + 1, dtype=np.float32) * np.float32((hi - lo) / n) for n in (nx, ny, nz)]
            fold = [np.mod(np.float64(t), 1.0) for t in u]
            for a in range(3):  # a coordinate on the far face stays at 1
                fold[a][np.abs(np.float64(u[a]) - 1.0) < 1e-4] = 1.0
            W, V, U = np.meshgrid(fold[2], fold[1], fold[0], indexing="ij")
            want = interp(np.stack([W, V, U], axis=-1))
            worst = max(worst, float(np.max(np.abs(got.astype(np.float64) - want))))
            if lo == 0.0:
                assert np.array_equal(got[:nz, :ny, :nx], rho), "whole cell is not a copy"
                assert np.array_equal(got[:nz, :ny, nx], rho[:, :, 0]), "no periodic closure"
        print("largest difference", worst)
        assert worst < 1e-6 * max(1.0, float(np.max(np.abs(rho)))), worst


if __name__ == "__main__":
    main(sys.argv[1])

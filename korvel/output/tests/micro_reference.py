#!/usr/bin/env python3
"""Checks the microstructure breadths, the diagram maps and the spin-density
transform against independent programs:
  - the integral breadth of a pseudo-Voigt against numpy's area over height;
  - the Voigt breadth approximation against 1/scipy.special.voigt_profile(0);
  - DO_FFT against a direct numpy sum (1/V) sum F exp(-2 pi i h.r) over the
    full sphere (each reflection expanded by the operators, Friedel mates
    added, F000 once);
  - the .vts of a size diagram read by VTK (python3-vtk9): 61^3 points, the
    sphere of radius 1/1.05 inside.
    micro_reference.py <korvel_output_tests>
Exits 77 (skipped) when numpy, scipy or vtk is missing.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cycle", "tests"))
from case_file import put  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import unattended  # noqa: E402

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

try:
    import numpy as np
    from scipy.special import voigt_profile
    import vtk
    from vtk.util.numpy_support import vtk_to_numpy
except ImportError:
    sys.exit(77)


def pseudo_voigt_breadth(h, eta):
    # The pseudo-Voigt of FWHM h mixes a Lorentzian and a Gaussian of unit
    # area; its integral breadth is its area over its height. The area by
    # the trapezoid rule over +-2000 h, the Lorentzian's tails added exactly.
    x = np.linspace(-2000.0 * h, 2000.0 * h, 4000001)
    lor = 2.0 / (np.pi * h) / (1.0 + 4.0 * (x / h) ** 2)
    gau = 2.0 / h * np.sqrt(np.log(2.0) / np.pi) * np.exp(-4.0 * np.log(2.0) * (x / h) ** 2)
    pv = eta * lor + (1.0 - eta) * gau
    trapezoid = getattr(np, "trapezoid", None) or np.trapz
    area = trapezoid(pv, x) + eta * (1.0 - 2.0 / np.pi * np.arctan(2.0 * 2000.0))
    return area / pv[len(x) // 2]


def breadth_cases(folder):
    k = 0
    for h in (0.05, 0.3, 1.7):
        for eta in (0.0, 0.25, 0.6, 1.0):
            with open(os.path.join(folder, "micro_pv_%02d" % k), "w") as f:
                put(f, "pv", [h, eta, pseudo_voigt_breadth(h, eta)], 12)
            k += 1
    for bg, bl in ((1e-3, 0.0), (1e-3, 2e-4), (2e-3, 2e-3), (5e-4, 3e-3), (1e-3, 1e-2)):
        sigma = bg / np.sqrt(2.0 * np.pi)   # Gaussian of integral breadth bg
        gamma = bl / np.pi                  # Lorentzian of integral breadth bl
        with open(os.path.join(folder, "micro_voigt_%02d" % k), "w") as f:
            put(f, "voigt", [bg, bl, 1.0 / voigt_profile(0.0, sigma, gamma)], 12)
        k += 1


def density_cases(folder, rng):
    # (group code, operators (R rows, t), volume, grid)
    p1 = [(np.eye(3, dtype=int), np.zeros(3))]
    p21 = p1 + [(np.diag([-1, 1, -1]), np.array([0.0, 0.5, 0.0]))]
    for k, (code, ops, n) in enumerate(((1, p1, (16, 16, 16)), (2, p21, (16, 32, 8)))):
        refl = []
        seen = set()
        while len(refl) < 25:
            h = tuple(int(v) for v in rng.integers(-3, 4, 3))
            if h in seen or tuple(-v for v in h) in seen:
                continue
            seen.add(h)
            a, b = rng.normal(0.0, 5.0, 2)
            if h == (0, 0, 0):
                b = 0.0
            refl.append((h, a, b))
        volume = 123.4
        # The full sphere: h' = h R with F' = F exp(-2 pi i h.t), and -h'
        # with the conjugate; a cell met twice keeps one value.
        full = {}
        for h, a, b in refl:
            F = complex(a, b) / volume
            for R, t in ops:
                hp = tuple(int(v) for v in np.array(h) @ R)
                Fp = F * np.exp(-2j * np.pi * np.dot(h, t))
                full[hp] = Fp
                full[tuple(-v for v in hp)] = np.conj(Fp)
        hs = np.array(list(full.keys()), dtype=float)
        Fs = np.array(list(full.values()))
        pts = [(int(rng.integers(0, n[0])), int(rng.integers(0, n[1])), int(rng.integers(0, n[2]))) for _ in range(40)]
        rows = []
        for p in pts:
            r = np.array(p, dtype=float) / np.array(n, dtype=float)
            rho = np.sum(Fs * np.exp(-2j * np.pi * hs @ r))
            rows += [p[0], p[1], p[2], rho.real]
        with open(os.path.join(folder, "micro_fft_%02d" % k), "w") as f:
            put(f, "fft_group", [code])
            put(f, "fft_volume", [volume])
            put(f, "fft_n", list(n))
            put(f, "fft_refl", [v for h, a, b in refl for v in (h[0], h[1], h[2], a, b)], 12)
            put(f, "fft_points", rows, 12)


def check_vts(program):
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, KORVEL_MICRO_OUT=folder)
        rc = unattended.call([program, "--gtest_filter=Diagram_Maps_Output.*"], env=env)
        if rc != 0:
            return rc
        reader = vtk.vtkXMLStructuredGridReader()
        reader.SetFileName(os.path.join(folder, "iso.vts"))
        reader.Update()
        grid = reader.GetOutput()
        dims = grid.GetDimensions()
        if tuple(dims) != (61, 61, 61) or grid.GetNumberOfPoints() != 61 ** 3:
            print("vts: dimensions", dims, grid.GetNumberOfPoints())
            return 1
        values = vtk_to_numpy(grid.GetPointData().GetArray(0))
        i, j, kk = np.meshgrid(np.arange(61), np.arange(61), np.arange(61), indexing="ij")
        r = np.sqrt(((i - 30.0) / 30.0) ** 2 + ((j - 30.0) / 30.0) ** 2 + ((kk - 30.0) / 30.0) ** 2)
        inside = (r <= 1.0 / 1.05).transpose(2, 1, 0).ravel()   # first index fastest
        clear = np.abs(r - 1.0 / 1.05).transpose(2, 1, 0).ravel() > 1e-4
        if not np.array_equal(values[clear] == 20.0, inside[clear]) or not set(np.unique(values)) <= {0.0, 20.0}:
            print("vts: the voxels differ from the sphere")
            return 1
    return 0


def main():
    program = sys.argv[1]
    rng = np.random.default_rng(132)
    with tempfile.TemporaryDirectory() as folder:
        breadth_cases(folder)
        density_cases(folder, rng)
        env = dict(os.environ, KORVEL_OUTPUT_CASES=folder)
        rc = unattended.call([program, "--gtest_filter=Microstructure_Reference.*"], env=env)
    if rc != 0:
        return rc
    return check_vts(program)


if __name__ == "__main__":
    sys.exit(main())

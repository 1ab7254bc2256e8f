#!/usr/bin/env python3
"""Conical spirals and basis-function descriptions by expanding moments and
positions by hand, the reference of korvel's STFAC_CONICAL and
STFAC_MAG_BASIS.

Cone: the ferromagnetic component Mom cos(Phic) e (e the Cartesian cone
axis) scatters into the nuclear reflections, the rotating one into the
satellites with the Fourier component Mom sin(Phic) (u - i v) / 2 for any
orthonormal u, v across e. Basis functions: for every operator s the
position R_s x + t_s and the component sum_n kappa_n (BASR_n(s) - i chi s_k
BASI_n(s)) are formed explicitly, turned to Cartesian axes (x // a). Both:
F = p sum f_M exp(-B s2) Occ S exp(2 pi i (H.r + s_k phase)),
|F_perp|^2 = |F - (F.e)e|^2 with e the Cartesian unit scattering vector,
numpy double precision.

Output: korvel/structure_factors/tests/data/magnetic_kernels_reference.txt.
With --check the file is rebuilt in memory and compared.
"""
import os
import sys

try:
    import numpy as np
except ImportError:
    print("numpy is not installed", file=sys.stderr)
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_file import write_or_check  # noqa: E402
# The constant, the tests' <j0> record and the cell frame of the Fourier kernel's reference.
from gen_magnetic_structure_factor_reference import J0, P, direct_basis  # noqa: E402

TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "korvel", "structure_factors", "tests",
                      "data", "magnetic_kernels_reference.txt")


def geometry(cell, H):
    A = direct_basis(cell)
    Hc = np.asarray(H, float) @ np.linalg.inv(A).T
    s2 = (Hc @ Hc) / 4.0
    fM = J0[0] * np.exp(-J0[1] * s2) + J0[2] * np.exp(-J0[3] * s2) + J0[4] * np.exp(-J0[5] * s2) + J0[6]
    return A, Hc / np.linalg.norm(Hc), s2, fM


def perp2(F, e):
    Fp = F - np.dot(F, e) * e
    return float(np.real(np.vdot(Fp, Fp)))


# A cone: cell, k (not equivalent to -k: s_k = +1 for its only vector), the
# axis (Phi, Theta of the first atom), atoms (x, y, z, Biso, Occ, Mom, Phic,
# Phase), reflections (integer hkl, kv).
CONES = [
    ("cone_monoclinic", (5.2, 6.1, 7.3, 90, 103, 90), (0.3, 0.1, 0.0), (20.0, 50.0),
     [(0.11, 0.23, 0.37, 0.3, 0.9, 2.1, 35.0, 0.15), (0.61, 0.08, 0.79, 0.5, 0.7, 1.7, 55.0, 0.4)],
     [((1, 2, 1), 0), ((2, -1, 3), 0), ((0, 0, 1), 0), ((1, 2, 1), 1), ((2, -1, 3), 1), ((0, 1, 0), 1)]),
    ("cone_hexagonal", (4.0, 4.0, 6.5, 90, 90, 120), (0.0, 0.0, 0.2), (0.0, 90.0),
     [(0.0, 0.0, 0.0, 0.2, 1.0, 3.0, 20.0, 0.0), (0.3333, 0.6667, 0.5, 0.2, 1.0, 3.0, 20.0, 0.25)],
     [((1, 0, 0), 0), ((1, 1, 2), 0), ((1, 0, 0), 1), ((0, 1, 1), 1), ((2, -1, 0), 1)]),
]


def cone_f2(cell, k, axis, atoms, hkl, kv):
    H = np.array(hkl, float) + (np.array(k) if kv else 0.0)
    A, e, s2, fM = geometry(cell, H)
    phi, th = np.radians(axis[0]), np.radians(axis[1])
    ax = np.array([np.sin(th) * np.cos(phi), np.sin(th) * np.sin(phi), np.cos(th)])
    # Any orthonormal pair across the axis.
    u = np.cross(ax, [0.3, 0.5, 0.7])
    u /= np.linalg.norm(u)
    v = np.cross(ax, u)
    sk = 1.0
    F = np.zeros(3, complex)
    for (x, y, z, biso, occ, mom, phic, phase) in atoms:
        g = np.radians(phic)
        S = mom * np.cos(g) * ax if kv == 0 else mom * np.sin(g) * 0.5 * (u - 1j * v)
        psi = 0.0 if kv == 0 else sk * phase
        F += P * fM * np.exp(-biso * s2) * occ * S * np.exp(2j * np.pi * (np.dot(hkl, (x, y, z)) + psi))
    return perp2(F, e)


I3 = [1, 0, 0, 0, 1, 0, 0, 0, 1]
TWO_Y = [-1, 0, 0, 0, 1, 0, 0, 0, -1]

# Basis functions: cell, k (not equivalent: s_k = +1, c_h 1/2), chi,
# operators (rotation, translation, per function (BASR, BASI)), the
# indicators, atoms (x, y, z, Biso, Occ, C1, C2, MagPh), reflections H.
BASES = [
    ("basis_complex", (5.2, 6.1, 7.3, 90, 103, 90), (0.5, 0.0, 0.25), 1,
     [(I3, (0, 0, 0), [((1.0, 0.5, -0.3), (0.2, 0.0, 0.1)), ((0.2, -1.0, 0.7), (0.0, 0.4, -0.2))]),
      (TWO_Y, (0, 0.5, 0.5), [((-0.6, 0.5, 0.3), (0.1, 0.3, 0.0)), ((0.4, 1.0, -0.2), (-0.3, 0.0, 0.5))])],
     [0, 1],
     [(0.11, 0.23, 0.37, 0.3, 0.9, 1.4, 0.6, 0.05), (0.61, 0.08, 0.79, 0.5, 0.7, -0.8, 1.1, 0.21)],
     [(1.5, 2, 1.25), (0.5, -1, 3.25), (2.5, 0, 0.25), (0.5, 1, -0.75)]),
    ("basis_complex_other_chirality", (5.2, 6.1, 7.3, 90, 103, 90), (0.5, 0.0, 0.25), -1,
     [(I3, (0, 0, 0), [((1.0, 0.5, -0.3), (0.2, 0.0, 0.1)), ((0.2, -1.0, 0.7), (0.0, 0.4, -0.2))]),
      (TWO_Y, (0, 0.5, 0.5), [((-0.6, 0.5, 0.3), (0.1, 0.3, 0.0)), ((0.4, 1.0, -0.2), (-0.3, 0.0, 0.5))])],
     [0, 1],
     [(0.11, 0.23, 0.37, 0.3, 0.9, 1.4, 0.6, 0.05), (0.61, 0.08, 0.79, 0.5, 0.7, -0.8, 1.1, 0.21)],
     [(1.5, 2, 1.25), (0.5, -1, 3.25), (2.5, 0, 0.25), (0.5, 1, -0.75)]),
]


def basis_f2(cell, chi, ops, ind, atoms, H):
    A, e, s2, fM = geometry(cell, H)
    unit_axes = A / np.linalg.norm(A, axis=1)[:, None]
    sk, ch = 1.0, 0.5
    F = np.zeros(3, complex)
    for (x, y, z, biso, occ, c1, c2, magph) in atoms:
        kappa = [ch * c if i == 0 else -1j * sk * ch * c for c, i in zip((c1, c2), ind)]
        for rot, t, funcs in ops:
            r = np.array(rot, float).reshape(3, 3) @ np.array([x, y, z]) + np.array(t)
            S = sum(kp * (np.array(br) - 1j * chi * sk * np.array(bi)) for kp, (br, bi) in zip(kappa, funcs))
            F += P * fM * np.exp(-biso * s2) * occ * (S @ unit_axes) * np.exp(
                2j * np.pi * (np.dot(H, r) + sk * magph))
    return perp2(F, e)


def main():
    lines = ["# made by tools/gen_magnetic_kernels_reference.py (numpy)"]
    for name, cell, k, axis, atoms, refl in CONES:
        lines.append("cone %s" % name)
        lines.append("cell %g %g %g %g %g %g" % cell)
        lines.append("kvec %g %g %g" % k)
        lines.append("axis %g %g" % axis)
        for a in atoms:
            lines.append("atom " + " ".join("%g" % v for v in a))
        for hkl, kv in refl:
            lines.append("refl %d %d %d %d %.10e" % (*hkl, kv, cone_f2(cell, k, axis, atoms, hkl, kv)))
        lines.append("end")
    for name, cell, k, chi, ops, ind, atoms, refl in BASES:
        lines.append("basis %s" % name)
        lines.append("cell %g %g %g %g %g %g" % cell)
        lines.append("kvec %g %g %g" % k)
        lines.append("chi %d ind %s" % (chi, " ".join(str(i) for i in ind)))
        for rot, t, funcs in ops:
            lines.append("op " + " ".join(str(v) for v in rot) + " %g %g %g" % t + "".join(
                " %g %g %g %g %g %g" % (*br, *bi) for br, bi in funcs))
        for a in atoms:
            lines.append("atom " + " ".join("%g" % v for v in a))
        for H in refl:
            lines.append("refl %g %g %g %.10e" % (*H, basis_f2(cell, chi, ops, ind, atoms, np.array(H, float))))
        lines.append("end")
    return write_or_check(TARGET, "\n".join(lines) + "\n", "the numpy expansion")


if __name__ == "__main__":
    sys.exit(main())

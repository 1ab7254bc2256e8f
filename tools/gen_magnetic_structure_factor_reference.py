#!/usr/bin/env python3
"""Magnetic structure factors by expanding positions and moments by hand, the
reference of korvel's magnetic kernel (STFAC_MAG).

For every operator s of a case the position r = R_s x + t_s and the Fourier
component M_s (R - i chi s_k I) exp(2 pi i s_k phi_s) of each atom are formed
explicitly; the components go to Cartesian axes (x // a, y in the ab plane;
spherical moments are Cartesian already) and
F = p c_h sum f_M exp(-B s2) Occ S exp(2 pi i H.r),
|F_perp|^2 = |F - (F.e)e|^2 with e the Cartesian unit scattering vector, all
in numpy double precision.

Output: korvel/structure_factors/tests/data/magnetic_reference.txt (the cases
with their F2). With --check the file is rebuilt in memory and compared.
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

TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "korvel", "structure_factors", "tests",
                      "data", "magnetic_reference.txt")
P = 0.26954200863838196
J0 = [0.3972, 13.2442, 0.6295, 4.9034, -0.0314, 0.3496, 0.0044]   # the tests' <j0> record

I3 = [1, 0, 0, 0, 1, 0, 0, 0, 1]
M3 = [-1, 0, 0, 0, -1, 0, 0, 0, -1]
TWO_Y = [-1, 0, 0, 0, 1, 0, 0, 0, -1]
M_Y = [1, 0, 0, 0, -1, 0, 0, 0, 1]
M_TWO_Y = [1, 0, 0, 0, -1, 0, 0, 0, 1]

# name, cell, jbt, k (None: k = 0), keq, kv, chi, operators (rotation, translation, [(magnetic matrix, phase)]),
# atoms (x, y, z, Biso, Occ, R, I, MagPh, set), reflections.
CASES = [
    ("afm_k0_fourier", (4.0, 4.0, 4.0, 90, 90, 90), 1, None, 1, 0, 1,
     [(I3, (0, 0, 0), [(I3, 0.0)]), (I3, (0.5, 0.5, 0.5), [(M3, 0.0)])],
     [(0, 0, 0, 0.3, 1.0, (0.5, 0.2, 2.0), (0, 0, 0), 0.0, 1)],
     [(1, 0, 0), (1, 1, 1), (2, 1, 0), (0, 0, 1), (2, 2, 1)]),
    # The same antiferromagnet as two explicit atoms and the identity only.
    ("afm_k0_atoms", (4.0, 4.0, 4.0, 90, 90, 90), 1, None, 1, 0, 1,
     [(I3, (0, 0, 0), [(I3, 0.0)])],
     [(0, 0, 0, 0.3, 1.0, (0.5, 0.2, 2.0), (0, 0, 0), 0.0, 1),
      (0.5, 0.5, 0.5, 0.3, 1.0, (-0.5, -0.2, -2.0), (0, 0, 0), 0.0, 1)],
     [(1, 0, 0), (1, 1, 1), (2, 1, 0), (0, 0, 1), (2, 2, 1)]),
    ("k_half_two_sets", (5.2, 6.1, 7.3, 90, 103, 90), 1, (0.5, 0, 0), 1, 1, 1,
     [(I3, (0, 0, 0), [(I3, 0.0), (I3, 0.0)]), (TWO_Y, (0, 0.5, 0.5), [(TWO_Y, 0.25), (M_TWO_Y, 0.0)]),
      (M3, (0, 0, 0), [(I3, 0.0), (M3, 0.5)]), (M_Y, (0, 0.5, 0.5), [(TWO_Y, 0.25), (M_Y, 0.0)])],
     [(0.11, 0.23, 0.37, 0.4, 0.9, (2.1, -0.7, 1.3), (0.4, 1.1, -0.6), 0.05, 1),
      (0.61, 0.08, 0.79, 0.2, 0.7, (-1.2, 0.5, 0.9), (0.3, -0.8, 0.2), 0.21, 2)],
     [(0.5, 1, 0), (1.5, 0, 1), (-0.5, 2, 1), (2.5, 1, -2), (0.5, 0, 3)]),
    ("spherical_monoclinic", (5.2, 6.1, 7.3, 90, 103, 90), -1, (0.3, 0, 0.2), 0, 1, 1,
     [(I3, (0, 0, 0), [(I3, 0.0)]), (TWO_Y, (0, 0.5, 0), [(TWO_Y, 0.1)])],
     [(0.11, 0.23, 0.37, 0.4, 0.9, (2.1, 30.0, 70.0), (1.2, 110.0, 40.0), 0.05, 1)],
     [(0.3, 1, 0.2), (1.3, 0, 1.2), (-0.7, 2, 1.2), (2.3, 1, -1.8)]),
    ("helix", (5.0, 5.0, 7.0, 90, 90, 120), 1, (0, 0, 0.25), 0, 1, 1,
     [(I3, (0, 0, 0), [(I3, 0.0)])],
     [(0.13, 0.27, 0.41, 0.2, 1.0, (2.0, 0.0, 0.0), (1.0, 2.0, 0.0), 0.1, 1)],
     [(1, 0, 0.25), (0, 1, 1.25), (1, 1, -0.75), (2, -1, 2.25)]),
    ("helix_other_chirality", (5.0, 5.0, 7.0, 90, 90, 120), 1, (0, 0, 0.25), 0, 1, -1,
     [(I3, (0, 0, 0), [(I3, 0.0)])],
     [(0.13, 0.27, 0.41, 0.2, 1.0, (2.0, 0.0, 0.0), (1.0, 2.0, 0.0), 0.1, 1)],
     [(1, 0, 0.25), (0, 1, 1.25), (1, 1, -0.75), (2, -1, 2.25)]),
]


def direct_basis(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (np.cos(np.radians(x)) for x in (al, be, ga))
    sg = np.sin(np.radians(ga))
    av = np.array([a, 0, 0])
    bv = np.array([b * cg, b * sg, 0])
    cx = c * cb
    cy = c * (ca - cb * cg) / sg
    cv = np.array([cx, cy, np.sqrt(c * c - cx * cx - cy * cy)])
    return np.array([av, bv, cv])   # rows


def f2_of(case, H):
    name, cell, jbt, k, keq, kv, chi, ops, atoms, _ = case
    A = direct_basis(cell)
    Bst = np.linalg.inv(A).T    # rows: a*, b*, c*
    Hc = np.asarray(H, float) @ Bst
    s2 = (Hc @ Hc) / 4.0
    e = Hc / np.linalg.norm(Hc)
    # s_k: +1 for a vector past the first half of the list (one vector: NK/2 = 0)
    # that is not equivalent to its negative.
    sk = 1.0 if k is not None and keq == 0 and kv > 1 // 2 else -1.0
    ch = 1.0 if k is None or keq == 1 else 0.5
    unit_axes = A / np.linalg.norm(A, axis=1)[:, None]
    fM = J0[0] * np.exp(-J0[1] * s2) + J0[2] * np.exp(-J0[3] * s2) + J0[4] * np.exp(-J0[5] * s2) + J0[6]
    F = np.zeros(3, complex)
    for (x, y, z, biso, occ, R, I, magph, mset) in atoms:
        if jbt <= 0:
            def cart(m):
                M, phi, th = m[0], np.radians(m[1]), np.radians(m[2])
                return M * np.array([np.sin(th) * np.cos(phi), np.sin(th) * np.sin(phi), np.cos(th)])
            Rc, Ic = cart(R), cart(I)
            # back to components along the unit axes, where the matrices act
            Rax = np.linalg.solve(unit_axes.T, Rc)
            Iax = np.linalg.solve(unit_axes.T, Ic)
        else:
            Rax, Iax = np.array(R, float), np.array(I, float)
        S = Rax - 1j * chi * sk * Iax
        for rot, t, mags in ops:
            Rs = np.array(rot, float).reshape(3, 3)
            Ms, phs = mags[mset - 1]
            Ms = np.array(Ms, float).reshape(3, 3)
            r = Rs @ np.array([x, y, z]) + np.array(t)
            Sjs = (Ms @ S) * np.exp(2j * np.pi * sk * (phs + magph))
            Sc = Sjs @ unit_axes    # Cartesian
            F += P * ch * fM * np.exp(-biso * s2) * occ * Sc * np.exp(2j * np.pi * np.dot(H, r))
    Fp = F - np.dot(F, e) * e
    return float(np.real(np.vdot(Fp, Fp)))


def main():
    lines = ["# made by tools/gen_magnetic_structure_factor_reference.py (numpy)"]
    for case in CASES:
        name, cell, jbt, k, keq, kv, chi, ops, atoms, refl = case
        lines.append("case %s" % name)
        lines.append("cell %g %g %g %g %g %g" % cell)
        lines.append("jbt %d chi %d kv %d sets %d" % (jbt, chi, kv, len(ops[0][2])))
        if k is not None:
            lines.append("kvec %g %g %g %d" % (k[0], k[1], k[2], keq))
        for rot, t, mags in ops:
            lines.append("op " + " ".join(str(v) for v in rot) + " %g %g %g" % t + "".join(
                " " + " ".join(str(v) for v in m) + " %g" % ph for m, ph in mags))
        for (x, y, z, biso, occ, R, I, magph, mset) in atoms:
            lines.append("atom %g %g %g %g %g %g %g %g %g %g %g %g %d" % (x, y, z, biso, occ, *R, *I, magph, mset))
        for H in refl:
            lines.append("refl %g %g %g %.10e" % (*H, f2_of(case, H)))
        lines.append("end")
    return write_or_check(TARGET, "\n".join(lines) + "\n", "the numpy expansion")


if __name__ == "__main__":
    sys.exit(main())
